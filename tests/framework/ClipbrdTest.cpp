#include "framework/Clipbrd.h"

#include <gtest/gtest.h>

#include <string>

TEST(Clipboard, TextRoundTripInCodePage932)
{
    // 表 ends in "\", ア in "A"; the text must come back byte for byte.
    const std::string text = "a\x95\x5C\x83\x41\r\nb";
    Clipboard()->SetAsText(text);
    EXPECT_TRUE(Clipboard()->HasFormat(CF_TEXT));
    EXPECT_EQ(Clipboard()->AsText(), text);

    // Programs that read Unicode get the same characters.
    std::wstring wide;
    {
        TClipboardScope scope(Clipboard());
        HANDLE data = GetClipboardData(CF_UNICODETEXT);
        ASSERT_NE(data, nullptr);
        wide = static_cast<const wchar_t*>(GlobalLock(data));
        GlobalUnlock(data);
    }
    EXPECT_EQ(wide, L"a\u8868\u30A2\r\nb");
}

TEST(Clipboard, NestedOpenAndClear)
{
    Clipboard()->Open();
    Clipboard()->Open();
    EXPECT_TRUE(Clipboard()->IsOpen());
    Clipboard()->SetAsText("one");
    Clipboard()->Close();
    EXPECT_TRUE(Clipboard()->IsOpen());
    EXPECT_EQ(Clipboard()->AsText(), "one");
    Clipboard()->Close();
    EXPECT_FALSE(Clipboard()->IsOpen());
    Clipboard()->Close(); // an extra close is harmless

    Clipboard()->Clear();
    EXPECT_FALSE(Clipboard()->HasFormat(CF_TEXT));
    EXPECT_EQ(Clipboard()->AsText(), "");
    Clipboard()->SetAsText("");
    EXPECT_EQ(Clipboard()->AsText(), "");
}

TEST(Clipboard, RegisteredFormatBesideTextInOneOpening)
{
    const UINT format = RegisterClipboardFormatA("Clipboard test bytes");
    ASSERT_NE(format, 0u);
    const std::string bytes("a\x82\xA0\r\n\0", 6);
    {
        TClipboardScope scope(Clipboard());
        Clipboard()->SetAsText("a\x82\xA0\r\n");
        Clipboard()->SetFormatBytes(format, bytes);
    }
    EXPECT_FALSE(Clipboard()->IsOpen());
    EXPECT_EQ(Clipboard()->AsText(), "a\x82\xA0\r\n");
    ASSERT_TRUE(Clipboard()->HasFormat(format));
    // The system may round the block up; the bytes put there come first.
    EXPECT_EQ(Clipboard()->FormatBytes(format).substr(0, bytes.size()), bytes);

    Clipboard()->SetAsText("plain");
    EXPECT_FALSE(Clipboard()->HasFormat(format));
    EXPECT_EQ(Clipboard()->FormatBytes(format), "");
}
