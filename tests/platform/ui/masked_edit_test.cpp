/*
 * Pins down how a picture such as ##/##/#### governs what a box holds: # takes a digit, & takes
 * letters and spaces too, and the other characters used here are literals that stay put. The
 * picture is first tested alone, as plain text in and out, then through the box with typed keys,
 * text set by code and the clipboard. With a picture set, the box's text keeps the picture's full
 * length, with a prompt in each empty slot. Typing lands at the cursor, so most tests place it
 * first.
 */
#include "platform/ui/entry.h"
#include "platform/ui/masked_edit.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTest>
#include <gtest/gtest.h>

using ui::MaskedEdit;
using ui::MaskPicture;

TEST(MaskPicture, EmptyTextShowsLiteralsAndPrompts)
{
    EXPECT_EQ(MaskPicture(QStringLiteral("##/##/####")).emptyText(), QStringLiteral("__/__/____"));
    EXPECT_EQ(MaskPicture(QStringLiteral("#####-###")).emptyText(), QStringLiteral("_____-___"));
    EXPECT_EQ(MaskPicture(QStringLiteral("(&&&&&&)&&##-####")).emptyText(), QStringLiteral("(______)____-____"));
    EXPECT_EQ(MaskPicture(QStringLiteral("##.###.###/####-##")).emptyText(), QStringLiteral("__.___.___/____-__"));
    EXPECT_EQ(MaskPicture(QStringLiteral("###,##")).emptyText(), QStringLiteral("___,__"));
}

// Positions count from 0 and include the literals: "(" is 0, the first & run is 1 to 6, ")" is 7,
// and the digits start at 10. Going back from 8 therefore skips 7 and gives 6, while 17 is past
// the end and gives -1.
TEST(MaskPicture, SlotsTakeDigitsOrAnyCharacter)
{
    const MaskPicture phone(QStringLiteral("(&&&&&&)&&##-####"));
    EXPECT_FALSE(phone.isSlot(0));
    EXPECT_TRUE(phone.accepts(1, u'a'));
    EXPECT_TRUE(phone.accepts(1, u' '));
    EXPECT_FALSE(phone.accepts(10, u'a'));
    EXPECT_TRUE(phone.accepts(10, u'7'));
    EXPECT_EQ(phone.nextSlot(7), 8);
    EXPECT_EQ(phone.previousSlot(8), 6);
    EXPECT_EQ(phone.nextSlot(17), -1);
}

// Text that already matches the picture is kept as it is, gaps included. Other text is dealt out
// slot by slot: a literal in it jumps to the next group, so "5/3/24" puts 5, 3 and 24 at the start
// of their groups, and characters that no slot takes are dropped, as in "ab12".
TEST(MaskPicture, FitKeepsWhatFitsAndDealsTheRest)
{
    const MaskPicture date(QStringLiteral("##/##/####"));
    EXPECT_EQ(date.fit(QString()), QStringLiteral("__/__/____"));
    EXPECT_EQ(date.fit(QStringLiteral("12/__/____")), QStringLiteral("12/__/____"));
    EXPECT_EQ(date.fit(QStringLiteral("05/03/2024")), QStringLiteral("05/03/2024"));
    EXPECT_EQ(date.fit(QStringLiteral("05032024")), QStringLiteral("05/03/2024"));
    EXPECT_EQ(date.fit(QStringLiteral("5/3")), QStringLiteral("5_/3_/____"));
    EXPECT_EQ(date.fit(QStringLiteral("5/3/24")), QStringLiteral("5_/3_/24__"));
    EXPECT_EQ(date.fit(QStringLiteral("ab12")), QStringLiteral("12/__/____"));
    EXPECT_TRUE(date.fits(QStringLiteral("1_/__/___9")));
    EXPECT_FALSE(date.fits(QStringLiteral("ab/__/____")));
    EXPECT_EQ(MaskPicture(QStringLiteral("#####-###")).fit(QStringLiteral("01310-100")), QStringLiteral("01310-100"));
}

TEST(MaskedEdit, StartsWithTheEmptyPicture)
{
    MaskedEdit edit(QStringLiteral("##/##/####"));
    EXPECT_EQ(edit.text(), QStringLiteral("__/__/____"));
    EXPECT_TRUE(edit.isBlank());
    EXPECT_EQ(edit.maxLength(), 10);
}

TEST(MaskedEdit, TypedDigitsKeepThePrompts)
{
    MaskedEdit edit(QStringLiteral("##/##/####"));
    edit.setCursorPosition(0);
    QTest::keyClicks(&edit, QStringLiteral("12"));
    EXPECT_EQ(edit.text(), QStringLiteral("12/__/____"));
    EXPECT_EQ(edit.cursorPosition(), 3);   // past the literal
    // The cursor already stands after the first slash, so the typed one changes nothing and 03
    // goes into the month.
    QTest::keyClicks(&edit, QStringLiteral("/03/2024"));
    EXPECT_EQ(edit.text(), QStringLiteral("12/03/2024"));
    EXPECT_FALSE(edit.isBlank());
}

TEST(MaskedEdit, RefusesWhatTheSlotDoesNotTake)
{
    MaskedEdit edit(QStringLiteral("##/##/####"));
    edit.setCursorPosition(0);
    QTest::keyClicks(&edit, QStringLiteral("1a"));
    EXPECT_EQ(edit.text(), QStringLiteral("1_/__/____"));
    // The refused letter left the cursor at the second slot, so 2 lands there. The digits up to 8
    // fill the rest and the four nines are dropped.
    QTest::keyClicks(&edit, QStringLiteral("23456789999"));   // more than fits
    EXPECT_EQ(edit.text(), QStringLiteral("12/34/5678"));
}

// Erasing empties a slot and does not pull later characters back, so each digit keeps its
// position. Backspace just after the dash steps over it and clears the 0 before it.
TEST(MaskedEdit, BackspaceAndDeletePutThePromptBack)
{
    MaskedEdit edit(QStringLiteral("#####-###"));
    edit.setCursorPosition(0);
    QTest::keyClicks(&edit, QStringLiteral("013101"));
    EXPECT_EQ(edit.text(), QStringLiteral("01310-1__"));
    QTest::keyClick(&edit, Qt::Key_Backspace);
    EXPECT_EQ(edit.text(), QStringLiteral("01310-___"));
    QTest::keyClick(&edit, Qt::Key_Backspace);   // over the literal
    EXPECT_EQ(edit.text(), QStringLiteral("0131_-___"));
    edit.setCursorPosition(0);
    QTest::keyClick(&edit, Qt::Key_Delete);
    EXPECT_EQ(edit.text(), QStringLiteral("_131_-___"));
}

TEST(MaskedEdit, TypingOverASelectionReplacesIt)
{
    MaskedEdit edit(QStringLiteral("##/##/####"));
    edit.setText(QStringLiteral("05/03/2024"));
    edit.selectAll();
    QTest::keyClicks(&edit, QStringLiteral("1"));
    EXPECT_EQ(edit.text(), QStringLiteral("1_/__/____"));
}

TEST(MaskedEdit, TextSetByCodeIsPutIntoThePicture)
{
    MaskedEdit edit(QStringLiteral("##/##/####"));
    edit.setText(QStringLiteral("05/03/2024"));
    EXPECT_EQ(edit.text(), QStringLiteral("05/03/2024"));
    // An empty string gives the empty picture, not an empty text, so code that reads the box must
    // use isBlank() to find out whether anything was entered.
    edit.setText(QString());
    EXPECT_EQ(edit.text(), QStringLiteral("__/__/____"));
    edit.setText(QStringLiteral("__/__/____"));
    EXPECT_TRUE(edit.isBlank());
    edit.setText(QStringLiteral("05032024"));
    EXPECT_EQ(edit.text(), QStringLiteral("05/03/2024"));
    edit.clearEntry();
    EXPECT_TRUE(edit.isBlank());
}

TEST(MaskedEdit, AmpersandTakesAnyCharacter)
{
    MaskedEdit edit(QStringLiteral("(&&&&&&)&&##-####"));
    EXPECT_EQ(edit.text(), QStringLiteral("(______)____-____"));
    edit.setCursorPosition(0);
    // The six & slots take "011 a " with its spaces, and 5551 fills the next four. Then 234 goes
    // after the dash, x is refused by a digit slot, 5 takes the last place and 678 is left over.
    QTest::keyClicks(&edit, QStringLiteral("011 a 5551234x5678"));
    EXPECT_EQ(edit.text(), QStringLiteral("(011 a )5551-2345"));
}

TEST(MaskedEdit, PictureAndPromptSetLater)
{
    MaskedEdit edit;   // no picture: a plain box
    QTest::keyClicks(&edit, QStringLiteral("12,5"));
    EXPECT_EQ(edit.text(), QStringLiteral("12,5"));
    edit.clear();
    edit.setPicture(QStringLiteral("###,##"));
    EXPECT_EQ(edit.text(), QStringLiteral("___,__"));
    // A new prompt character also replaces the prompts already on show, not just later ones.
    edit.setPromptChar(u' ');
    EXPECT_EQ(edit.text(), QStringLiteral("   ,  "));
}

// With the key filter on, a refused key erases. The cursor is past the slash after "12", so x
// steps back over it and clears the 2; without the filter a refused letter leaves the text alone.
TEST(MaskedEdit, ARefusedKeyActsAsBackspace)
{
    MaskedEdit edit(QStringLiteral("##/##/####"));
    ui::setKeyFilter(&edit, ui::digitKeys());
    edit.setCursorPosition(0);
    QTest::keyClicks(&edit, QStringLiteral("12"));
    QTest::keyClicks(&edit, QStringLiteral("x"));
    EXPECT_EQ(edit.text(), QStringLiteral("1_/__/____"));
}

TEST(MaskedEdit, DigitsFlowPastTheLiterals)
{
    MaskedEdit edit(QStringLiteral("##.###.###/####-##"));
    edit.setCursorPosition(0);
    // Fourteen digits for fourteen slots: the punctuation is never typed, as the cursor skips it.
    QTest::keyClicks(&edit, QStringLiteral("12345678000195"));
    EXPECT_EQ(edit.text(), QStringLiteral("12.345.678/0001-95"));
}

TEST(MaskedEdit, PasteDealsIntoTheSlots)
{
    MaskedEdit edit(QStringLiteral("#####-###"));
    QGuiApplication::clipboard()->setText(QStringLiteral("01310-100"));
    edit.setCursorPosition(0);
    QTest::keySequence(&edit, QKeySequence::Paste);
    EXPECT_EQ(edit.text(), QStringLiteral("01310-100"));
    // The x is dropped without leaving a gap, so the two nines end up side by side, and the
    // selected old text is wholly replaced.
    QGuiApplication::clipboard()->setText(QStringLiteral("9x9"));
    edit.selectAll();
    QTest::keySequence(&edit, QKeySequence::Paste);
    EXPECT_EQ(edit.text(), QStringLiteral("99___-___"));
}
