// The recovery copy's file format: every byte string comes back exactly, and
// a damaged or foreign file reads as no copy at all.
#include "RecoveryStore.h"

#include <gtest/gtest.h>

using tarnwick::RecoveryStore;

TEST(RecoveryStore, AnyBytesComeBackExactly) {
    std::string bytes;
    for (int c = 0; c < 256; ++c)
        bytes += static_cast<char>(c);
    // The key holds a newline and the text holds all 256 byte values plus CR LF and a bare LF, so
    // any escaping or line handling in the format would show as a difference.
    RecoveryStore::Copy copy{"/tmp/a\nb/afiedt.buf", 4242, "Shift_JIS", bytes + "\r\n\n" + bytes};
    std::optional<RecoveryStore::Copy> back = RecoveryStore::parse(RecoveryStore::serialize(copy));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->key, copy.key);
    EXPECT_EQ(back->pid, 4242);
    EXPECT_EQ(back->encoding, "Shift_JIS");
    EXPECT_EQ(back->text, copy.text);
}

TEST(RecoveryStore, DamagedFilesReadAsNone) {
    const std::string good =
        RecoveryStore::serialize({"/w/afiedt.buf", 7, "UTF-8", "select 1\r\n"});
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"empty", ""},
        {"other magic", "tarnwick-recovery 2\n" + good.substr(20)},
        {"cut in the text", good.substr(0, good.size() - 4)},
        {"trailing bytes", good + "x"},
        {"text length too long",
         [&] {
             std::string s = good;
             // "select 1\r\n" is 10 bytes, so "text 10" is its length; 99 claims more bytes than
             // follow.
             s.replace(s.find("text 10"), 7, "text 99");
             return s;
         }()},
        {"pid not a number",
         [&] {
             std::string s = good;
             // Only the pid's 7 becomes x, so the length of the file stays the same.
             s.replace(s.find("pid 1\n7"), 7, "pid 1\nx");
             return s;
         }()},
    };
    // The untouched file parses, so each failure below comes from its one change.
    ASSERT_TRUE(RecoveryStore::parse(good));
    for (const auto& [name, bytes] : cases)
        EXPECT_FALSE(RecoveryStore::parse(bytes)) << name;
}

TEST(RecoveryStore, KeysOfBuffersAndUntitledTextsDoNotMeet) {
    RecoveryStore buffer("/f", "/w");
    // Both use the folder "/f" and the same path "/w", yet the untitled key must give a different
    // file.
    RecoveryStore untitled("/f", RecoveryStore::untitledKey("/w"));
    EXPECT_NE(buffer.filePath(), untitled.filePath());
    EXPECT_FALSE(RecoveryStore("", "/w").enabled());
}
