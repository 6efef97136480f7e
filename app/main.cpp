// sableops: the headless executable. Everything happens in RunCli so tests can run it too.
#include <iostream>

#include "app/Cli.h"

int main(int argc, char** argv) {
    return sable::RunCli(argc, argv, std::cout, std::cerr);
}
