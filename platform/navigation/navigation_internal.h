// Internal to the navigation files: making navigation mesh tile data with Recast, and the
// process-wide cache of built meshes (memory, optionally disk). Not for game code.
#pragma once

#include <DetourNavMesh.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/core/math.h"
#include "platform/navigation/navigation.h"

namespace sable::navigation_detail {

// Walkable polygons carry this flag; the query filter includes it.
constexpr unsigned short kWalkFlag = 1;

// The tiles of a built mesh as Detour tile data, ready to be copied into a dtNavMesh.
struct BuiltMesh {
    dtNavMeshParams params{};
    std::vector<std::vector<unsigned char>> tiles;
    int polygonCount = 0;
};

// Cache key of a build: geometry and every setting that changes the result.
std::uint64_t HashBuildInput(std::span<const Vector3> vertices, std::span<const int> indices,
                             const NavMeshBuildSettings& settings);

// Voxelises the triangles tile by tile (tiles in parallel) and makes Detour tile data. False,
// with `error` set, for bad input or settings or when nothing is walkable.
bool BuildMeshData(std::span<const Vector3> vertices, std::span<const int> indices,
                   const NavMeshBuildSettings& settings, BuiltMesh& out, std::string& error);

// A cached build for `hash`: from memory, else from `folder` when it is not empty. nullptr
// when neither has it (a damaged cache file is reported once and ignored).
std::shared_ptr<const BuiltMesh> FindCachedMesh(std::uint64_t hash, const std::string& folder);
// Keeps `mesh` in memory (a few of the latest builds) and, when `folder` is set, on disk.
void StoreCachedMesh(std::uint64_t hash, std::shared_ptr<const BuiltMesh> mesh,
                     const std::string& folder);
void ClearMemoryCache();

}  // namespace sable::navigation_detail
