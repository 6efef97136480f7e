#include "platform/services/xml.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/log.h"

namespace sable {
namespace {

constexpr const char* kMoreGames =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<AccountURL>\n"
    "  <URL>https://play.google.com/store/apps/dev?id=42&amp;hl=en</URL>\n"
    "  <URL>https://second.example/</URL>\n"
    "  <Note lang=\"en\">see <b>both</b> links<![CDATA[ <raw> ]]></Note>\n"
    "</AccountURL>\n";

class XmlDocumentTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Reset();
        Log::SetSink([this](LogLevel level, std::string_view text) {
            if (level == LogLevel::Warning) warnings.emplace_back(text);
        });
    }
    void TearDown() override { Engine::Reset(); }

    std::vector<std::string> warnings;
};

TEST_F(XmlDocumentTest, TheMoreGamesLinkIsReadAtItsPath) {
    const XmlDocument doc = XmlDocument::Parse(kMoreGames);
    ASSERT_TRUE(doc.ok()) << doc.error();
    EXPECT_EQ(doc.error(), "");
    EXPECT_EQ(doc.SelectText("/AccountURL/URL"),
              "https://play.google.com/store/apps/dev?id=42&hl=en");
    EXPECT_EQ(doc.SelectAll("/AccountURL/URL"),
              (std::vector<std::string>{"https://play.google.com/store/apps/dev?id=42&hl=en",
                                        "https://second.example/"}));
}

TEST_F(XmlDocumentTest, TextsAreXPathStringValues) {
    const XmlDocument doc = XmlDocument::Parse(kMoreGames);
    ASSERT_TRUE(doc.ok());
    const struct {
        const char* xpath;
        const char* text;
    } cases[] = {
        {"/AccountURL/Note", "see both links <raw> "},  // descendants and CDATA, in order
        {"/AccountURL/Note/@lang", "en"},
        {"//URL[2]", "https://second.example/"},
        {"count(/AccountURL/URL)", "2"},
        {"/AccountURL/Missing", ""},
        {"/Other/URL", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(doc.SelectText(c.xpath), c.text) << c.xpath;
    EXPECT_TRUE(doc.SelectAll("/AccountURL/Missing").empty());
    EXPECT_TRUE(warnings.empty());
}

TEST_F(XmlDocumentTest, AnInvalidExpressionAnswersEmptyWithAWarning) {
    const XmlDocument doc = XmlDocument::Parse(kMoreGames);
    ASSERT_TRUE(doc.ok());
    const std::string invalid[] = {"/AccountURL/[", "//URL[", "$undefined", "",
                                   std::string("/Account\0URL", 12)};
    for (const std::string& xpath : invalid) {
        warnings.clear();
        EXPECT_EQ(doc.SelectText(xpath), "") << xpath;
        EXPECT_TRUE(doc.SelectAll(xpath).empty()) << xpath;
        ASSERT_EQ(warnings.size(), 2u) << xpath;
        EXPECT_NE(warnings[0].find("XPath"), std::string::npos) << warnings[0];
    }
}

TEST_F(XmlDocumentTest, AFaultInUtf16OrLatin1TextIsPlacedInTheTextAsGiven) {
    using namespace std::string_literals;
    const struct {
        const char* name;
        std::string text;
        std::size_t offset;  // of the character where the fault is, in `text`
    } cases[] = {
        // BOM, "<a>", an e with an accent, "</b>": the wrong name's 'b' is at byte 14.
        {"UTF-16LE", "\xff\xfe<\0a\0>\0\xe9\0<\0/\0b\0>\0"s, 14},
        {"UTF-16BE", "\xfe\xff\0<\0a\0>\0\xe9\0<\0/\0b\0>"s, 14},
        {"UTF-16LE cut off", "\xff\xfe<\0a\0 \0b\0"s, 9},
        {"Latin-1", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>\xe9\xe9\xe9</b>"s, 51},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const XmlDocument doc = XmlDocument::Parse(c.text);
        EXPECT_FALSE(doc.ok());
        EXPECT_LT(doc.errorOffset(), c.text.size()) << doc.error();
        EXPECT_EQ(doc.errorOffset(), c.offset) << doc.error();
    }
}

TEST_F(XmlDocumentTest, AMalformedDocumentNamesTheByteOfTheFault) {
    const struct {
        const char* text;
        std::size_t offset;
        const char* place;
    } cases[] = {
        {"<AccountURL><URL>x</URL></Account>", 26, "line 1, column 27"},  // the wrong name
        {"<AccountURL>\n<URL>x</URL", 23, "line 2, column 11"},           // cut off
        {"", 0, "line 1, column 1"},
        {"just text", 8, "line 1, column 9"},  // no element by the end: its last byte
        {"<a b", 3, "line 1, column 4"},        // cut off inside a tag, never past the end
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const XmlDocument doc = XmlDocument::Parse(c.text);
        EXPECT_FALSE(doc.ok());
        EXPECT_EQ(doc.errorOffset(), c.offset) << doc.error();
        EXPECT_NE(doc.error().find("byte " + std::to_string(c.offset)), std::string::npos)
            << doc.error();
        EXPECT_NE(doc.error().find(c.place), std::string::npos) << doc.error();
        EXPECT_EQ(doc.SelectText("/AccountURL/URL"), "");
        EXPECT_EQ(doc.SelectText("count(/*)"), "");  // not even expressions answer
    }
    EXPECT_FALSE(XmlDocument().ok());
    EXPECT_EQ(XmlDocument().SelectText("/AccountURL/URL"), "");
}

TEST_F(XmlDocumentTest, EntitiesDeclaredInTheDocumentAreNeverExpanded) {
    // An external entity would read a local file into the link; an internal one could
    // multiply into gigabytes. Neither is defined, so the reference stays as written.
    const XmlDocument doc = XmlDocument::Parse(
        "<?xml version=\"1.0\"?>\n"
        "<!DOCTYPE AccountURL [\n"
        "  <!ENTITY secret SYSTEM \"file:///etc/hostname\">\n"
        "  <!ENTITY lol \"lollollollollollollollollollol\">\n"
        "]>\n"
        "<AccountURL><URL>&secret;</URL><Lol>&lol;&lol;</Lol></AccountURL>");
    ASSERT_TRUE(doc.ok()) << doc.error();
    EXPECT_EQ(doc.SelectText("/AccountURL/URL"), "&secret;");
    EXPECT_EQ(doc.SelectText("/AccountURL/Lol"), "&lol;&lol;");
}

TEST_F(XmlDocumentTest, DeepNestingIsReadWithoutRecursion) {
    std::string text;
    constexpr int kDepth = 200000;
    for (int i = 0; i < kDepth; ++i)
        text += "<a>";
    text += "deep";
    for (int i = 0; i < kDepth; ++i)
        text += "</a>";
    const XmlDocument doc = XmlDocument::Parse(text);
    ASSERT_TRUE(doc.ok()) << doc.error();
    EXPECT_EQ(doc.SelectText("/a"), "deep");
}

}  // namespace
}  // namespace sable
