// Widget tests of the incremental-search combo box: real key, mouse, input
// method and clipboard events on the offscreen platform.

#include "IncCombo.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QImage>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>
#include <stdexcept>

namespace {

// The second character is a composed "ô", and other tests lean on it: after a typed "B" the input
// "ô" must still fit this item, while "x" and "õ" must not. The two items start with different
// letters, so one key is enough to choose either.
const QString kBonus = QStringLiteral("Bônus MEE (Art.150/RICMS)");
const QString kOutros = QStringLiteral("Outros");

QStringList AbonoItems() {
    return {kBonus, kOutros};
}

QStringList Names() {
    return {QStringLiteral("Alpha"), QStringLiteral("Beta"), QStringLiteral("Bravo"),
            QStringLiteral("Charlie"), QStringLiteral("Delta")};
}

// The numbers are padded to two digits, so Numbered(20) gives "Item 00" to "Item 19". They share
// the prefix "Item ", which means a search has to reach the digits to tell them apart: "item 1"
// first fits "Item 10".
QStringList Numbered(int Count) {
    QStringList Items;
    for (int I = 0; I < Count; ++I)
        Items << QStringLiteral("Item %1").arg(I, 2, 10, QLatin1Char('0'));
    return Items;
}

// A window holding the box and a plain edit to move the focus to.
struct Form {
    QWidget Window;
    TIncCombo* Combo;
    QLineEdit* Other;
    int Changes = 0;
    int Enters = 0;
    int Exits = 0;
    int CloseUps = 0;
    // Holds the state passed to OnDropDown for each opening, in order, so a test can check both
    // why the list opened and that it opened no more often than expected.
    QList<int> DropDownStates;

    // The default gives the two items the stored values "B" and "O". Passing {} for Values also
    // switches stored values off, and Value() is then the first column of the chosen item.
    explicit Form(const QStringList& Items = AbonoItems(),
                  const QStringList& Values = {QStringLiteral("B"), QStringLiteral("O")}) {
        auto* Layout = new QVBoxLayout(&Window);
        // The edit is created before the box, which puts it first in Qt's focus chain.
        // enterAndExitEvents relies on this when it presses Tab to get from the edit into the box.
        Other = new QLineEdit(&Window);
        Other->setObjectName(QStringLiteral("dsvl10"));
        Combo = new TIncCombo(&Window);
        Combo->setObjectName(QStringLiteral("cmb_abono"));
        Layout->addWidget(Other);
        Layout->addWidget(Combo);
        // Items and values are filled in before the handlers below are set, so the counters start
        // at 0 whatever the setup does.
        Combo->Items().Assign(Items);
        Combo->Values().Assign(Values);
        Combo->SetUseValues(!Values.isEmpty());
        Combo->OnChange = [this](QObject* Sender) {
            // A failed check returns from this lambda, not from the test function, so a change
            // with a null sender is reported as a failure and is also left out of Changes.
            QCOMPARE_NE(Sender, nullptr);
            ++Changes;
        };
        Combo->OnEnter = [this](QObject*) { ++Enters; };
        Combo->OnExit = [this](QObject*) { ++Exits; };
        Combo->OnCloseUp = [this](QObject*) { ++CloseUps; };
        Combo->OnDropDown = [this](QObject*, int State) { DropDownStates << State; };
        Window.resize(320, 120);
        Window.move(40, 40);
    }

    // Shows the window with the focus on the plain edit.
    [[nodiscard]] bool Show() {
        // The waits come before the focus change because a widget reports hasFocus() only in the
        // active window. A timeout gives false, which callers pass to QVERIFY so that the test
        // stops there.
        Window.show();
        if (!QTest::qWaitForWindowExposed(&Window)) return false;
        Window.activateWindow();
        if (!QTest::qWaitForWindowActive(&Window)) return false;
        return FocusOn(Other);
    }

    // Focus is given with the Tab reason, on which QLineEdit selects its whole text. Tests that
    // enter a filled box depend on that: the first key then replaces the old text instead of being
    // inserted into it. The result is false if the window or the focus does not arrive in time.
    [[nodiscard]] bool FocusOn(QWidget* Target) {
        if (!Window.isActiveWindow()) {
            Window.activateWindow();
            if (!QTest::qWaitForWindowActive(&Window)) return false;
        }
        Target->setFocus(Qt::TabFocusReason);
        return QTest::qWaitFor([Target] { return Target->hasFocus(); });
    }

    [[nodiscard]] bool FocusCombo() { return FocusOn(Combo); }

    TIncDropDownList* List() const { return Combo->DropDownList(); }

    // Row is an item index, whereas CellRect counts the title row too. With one title row item 1
    // lies in row 2, so FixedRows() is added. The point is in the list's own coordinates and
    // follows its scrolling, so the item must be in view before it is clicked.
    QPoint RowCenter(int Row) const { return List()->CellRect(0, Row + List()->FixedRows()).center(); }
};

// QLineEdit::selectionStart() is -1 when nothing is selected, so the caret position stands in for
// it. That happens when a whole word was typed: after "delta" no tail is left to select and the
// result is 5.
int SelStart(const QLineEdit* Edit) {
    return Edit->hasSelectedText() ? Edit->selectionStart() : Edit->cursorPosition();
}

} // namespace

// QtTest runs the private slots in the order declared, and a slot ending in _data supplies the
// rows for the one of the same name. Tests that need a box build their own, so no choice or
// counter carries over; the clipboard is shared by the process, so tests that paste fill it first.
// A failed check leaves the function at once, which lets later steps build on earlier ones.
class TestIncCombo : public QObject {
    Q_OBJECT

private slots:
    void typingNarrowsAndCompletes_data();
    void typingNarrowsAndCompletes();
    void refusedKeystrokeChangesNothing();
    void freeTextStyleKeepsUnmatchedText();
    void backspaceShortensTheSearch();
    void clearingNeedsBlankAllowed_data();
    void clearingNeedsBlankAllowed();
    void maxLengthRefusesLongerText();
    void escRevertsToEntryText();
    void escAndEnterReachTheDialogWhenNothingIsOpen();
    void keysOpenMoveAndEnterPicks();
    void pageKeysStepAtLeastOneRow();
    void readOnlyKeysMoveOnlyTheListRow();
    void clickOnButtonTogglesAndClickOnRowPicks();
    void pressInReadOnlyListOnlyCloses();
    void typingGoesOnWhileListIsOpen();
    void outsideClickAndFocusLossClose();
    void autoDropDownStates_data();
    void autoDropDownStates();
    void otherWaysOfEnteringTextAreSearched_data();
    void otherWaysOfEnteringTextAreSearched();
    void contextMenuGoesThroughSearch();
    void itemIndexAsTheEditorUsesIt();
    void itemIndexOutOfRangeIsIgnored_data();
    void itemIndexOutOfRangeIsIgnored();
    void setValueChoosesByValue();
    void enterAndExitEvents();
    void leavingWithUnmatchedText();
    void sortedSwapsValuesAlong();
    void samePrefixChoosesFirstItem();
    void columnsSplitAtTabOrSemicolon_data();
    void columnsSplitAtTabOrSemicolon();
    void dropDownRows_data();
    void dropDownRows();
    void dropDownWidthRule();
    void titleRowAndColumns();
    void colWidthsRejectsBadEntries();
    void scrollingFollowsKeysAndScrollBar();
    void highlightAndFocusRectangle();
    void dragPastBottomScrollsAndPicks();
    void scrollIntervalByDistance_data();
    void scrollIntervalByDistance();
    void parentFontFollowsFontChange();
    void charCaseConvertsTypedText();
    void buttonShownByShowComboButton_data();
    void buttonShownByShowComboButton();
    void dragFromButtonIntoList();
    void listFollowsItemChangesWhileOpen();
    void freeTextTakesCodePageCharactersOnly();
    void dropDownPlacement_data();
    void dropDownPlacement();
};

// The rows refer to Names(): Alpha 0, Beta 1, Bravo 2, Charlie 3, Delta 4. selStart equals the
// number of characters accepted, as the completed rest of the item is selected behind them.
void TestIncCombo::typingNarrowsAndCompletes_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("selStart");
    QTest::addColumn<int>("itemIndex");

    QTest::newRow("b: first of two") << "b"
                                     << "Beta" << 1 << 1;
    QTest::newRow("br narrows") << "br"
                                << "Bravo" << 2 << 2;
    QTest::newRow("upper case") << "BRA"
                                << "Bravo" << 3 << 2;
    QTest::newRow("whole word") << "delta"
                                << "Delta" << 5 << 4;
    QTest::newRow("x refused") << "x"
                               << "" << 0 << -1;
    // The "x" would make the prefix "bx", which no item has, so the state after "b" must stand:
    // "Beta" with the selection still starting at 1.
    QTest::newRow("bx keeps b") << "bx"
                                << "Beta" << 1 << 1;
    QTest::newRow("brx keeps br") << "brx"
                                  << "Bravo" << 2 << 2;
}

void TestIncCombo::typingNarrowsAndCompletes() {
    QFETCH(QString, typed);
    QFETCH(QString, text);
    QFETCH(int, selStart);
    QFETCH(int, itemIndex);

    Form F(Names(), {});
    QVERIFY(F.Show());
    QVERIFY(F.FocusCombo());
    QTest::keyClicks(F.Combo, typed);
    QCOMPARE(F.Combo->text(), text);
    QCOMPARE(F.Combo->ItemIndex(), itemIndex);
    // No stored values are in use here, so the value is the item's own text, and it is empty when
    // nothing was chosen.
    QCOMPARE(F.Combo->Value(), itemIndex >= 0 ? text : QString());
    if (!text.isEmpty()) {
        // The completed tail is selected, the caret after what was typed.
        QCOMPARE(SelStart(F.Combo), selStart);
        // For "br" this expects "Bravo".mid(2), which is "avo". For the whole word "delta" mid(5)
        // is empty, so no selection may be left.
        QCOMPARE(F.Combo->selectedText(), text.mid(selStart));
    }
}

void TestIncCombo::refusedKeystrokeChangesNothing() {
    Form F;
    QVERIFY(F.Show());
    QVERIFY(F.FocusCombo());
    // keyClick without a modifier sends a small "o"; the search ignores case and the box shows the
    // item's own spelling, "Outros".
    QTest::keyClick(F.Combo, Qt::Key_O);
    QCOMPARE(F.Combo->text(), kOutros);
    QCOMPARE(F.Combo->selectedText(), QStringLiteral("utros"));
    QCOMPARE(F.Combo->Value(), QStringLiteral("O"));
    QCOMPARE(F.Changes, 1);

    // In a plain line edit this key would replace the selected "utros". Here the text, the
    // selection, the choice and the change count must all stay as they were.
    QTest::keyClick(F.Combo, Qt::Key_X);
    QCOMPARE(F.Combo->text(), kOutros);
    QCOMPARE(F.Combo->selectedText(), QStringLiteral("utros"));
    QCOMPARE(F.Combo->ItemIndex(), 1);
    QCOMPARE(F.Combo->Value(), QStringLiteral("O"));
    QCOMPARE(F.Changes, 1);

    // Typing on along the candidate keeps the completion.
    QTest::keyClicks(F.Combo, QStringLiteral("ut"));
    QCOMPARE(F.Combo->text(), kOutros);
    QCOMPARE(F.Combo->selectedText(), QStringLiteral("ros"));
    QCOMPARE(F.Changes, 1);
}

// With csIncSearchEdit a text that fits no item is kept, where the other tests see the key
// refused. The box then has no item and an empty value, and the search picks up again as soon as
// the text is a prefix once more.
void TestIncCombo::freeTextStyleKeepsUnmatchedText() {
    Form F(Names(), {});
    F.Combo->SetStyle(csIncSearchEdit);
    QVERIFY(F.Show());
    QVERIFY(F.FocusCombo());
    // "b" completes to "Beta"; "z" then replaces the completed tail.
    QTest::keyClicks(F.Combo, QStringLiteral("bz"));
    // The capital "B" comes from the completion to "Beta", which had already replaced the typed
    // "b"; the "z" then took the place of the selected "eta".
    QCOMPARE(F.Combo->text(), QStringLiteral("Bz"));
    QCOMPARE(F.Combo->ItemIndex(), -1);
    QCOMPARE(F.Combo->Value(), QString());
    QVERIFY(!F.Combo->Found());

    QTest::keyClick(F.Combo, Qt::Key_Backspace);
    QCOMPARE(F.Combo->text(), QStringLiteral("B"));
    // Backspace does not complete; the text is a prefix, not an item.
    QCOMPARE(F.Combo->ItemIndex(), 1);
    QVERIFY(!F.Combo->Found());
    QTest::keyClick(F.Combo, Qt::Key_R);
    QCOMPARE(F.Combo->text(), QStringLiteral("Bravo"));
    QCOMPARE(F.Combo->selectedText(), QStringLiteral("avo"));
    QCOMPARE(F.Combo->ItemIndex(), 2);
}

void TestIncCombo::backspaceShortensTheSearch() {
    Form F(Names(), {});
    QVERIFY(F.Show());
    QVERIFY(F.FocusCombo());
    QTest::keyClicks(F.Combo, QStringLiteral("br"));
    QCOMPARE(F.Combo->text(), QStringLiteral("Bravo"));
    // "Br" is typed and "avo" is the selected tail. Backspace takes away the tail and the typed
    // "r", the remaining "B" is searched afresh, and the first fit is Beta, not Bravo. In the free
    // text style the same key leaves the shortened text uncompleted.
    QTest::keyClick(F.Combo, Qt::Key_Backspace);
    QCOMPARE(F.Combo->text(), QStringLiteral("Beta"));
    QCOMPARE(F.Combo->selectedText(), QStringLiteral("eta"));
    QCOMPARE(F.Combo->ItemIndex(), 1);
    // Backspacing the last typed character away would leave no candidate.
    QTest::keyClick(F.Combo, Qt::Key_Backspace);
    QCOMPARE(F.Combo->text(), QStringLiteral("Beta"));
    QCOMPARE(F.Combo->ItemIndex(), 1);
}

void TestIncCombo::clearingNeedsBlankAllowed_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("canBeBlank");
    QTest::addColumn<bool>("emptyAtEntry");
    QTest::addColumn<bool>("cleared");

    // Both keys go through the same three cases. Either condition is enough for clearing:
    // CanBeBlank set, or an empty text when the box was entered. The keys are stored as int to fit
    // the column and turned back into Qt::Key by the test.
    for (const int Key : {int(Qt::Key_Backspace), int(Qt::Key_Delete)}) {
        const QByteArray Name = Key == Qt::Key_Backspace ? "backspace" : "delete";
        QTest::newRow(Name + " refused") << Key << false << false << false;
        QTest::newRow(Name + " CanBeBlank") << Key << true << false << true;
        QTest::newRow(Name + " empty at entry") << Key << false << true << true;
    }
}

void TestIncCombo::clearingNeedsBlankAllowed() {
    QFETCH(int, key);
    QFETCH(bool, canBeBlank);
    QFETCH(bool, emptyAtEntry);
    QFETCH(bool, cleared);

    Form F;
    F.Combo->SetCanBeBlank(canBeBlank);
    // The order against the focus matters. An item set before the box is entered becomes its entry
    // text, whereas the "o" typed after entering leaves the entry text empty. Both ways end with
    // "Outros" shown.
    if (!emptyAtEntry) F.Combo->SetItemIndex(1);
    QVERIFY(F.Show());
    QVERIFY(F.FocusCombo());
    if (emptyAtEntry) QTest::keyClick(F.Combo, Qt::Key_O);
    QCOMPARE(F.Combo->text(), kOutros);
    const int ChangesBefore = F.Changes;

    // Only a partly selected text is never cleared.
    F.Combo->setSelection(2, 3);
    QTest::keyClick(F.Combo, Qt::Key(key));
    QCOMPARE(F.Combo->text(), kOutros);

    F.Combo->selectAll();
    QTest::keyClick(F.Combo, Qt::Key(key));
    QCOMPARE(F.Combo->text(), cleared ? QString() : kOutros);
    // The choice follows the text shown.
    QCOMPARE(F.Combo->ItemIndex(), cleared ? -1 : 1);
    QCOMPARE(F.Combo->Value(), cleared ? QString() : QStringLiteral("O"));
    // A refused key must not call OnChange, and a clearing calls it once. The count taken before
    // leaves out the change that put "Outros" there.
    QCOMPARE(F.Changes, ChangesBefore + (cleared ? 1 : 0));
}

void TestIncCombo::maxLengthRefusesLongerText() {
    Form F(Names(), {});
    // The free text style is needed to see the limit at work: "xyzw" fits no item, so in the
    // searching style the letters would be refused whatever the length. Here "xyz" is taken and
    // the fourth letter is dropped.
    F.Combo->SetStyle(csIncSearchEdit);
    F.Combo->setMaxLength(3);
    QVERIFY(F.Show());
    QVERIFY(F.FocusCombo());
    QTest::keyClicks(F.Combo, QStringLiteral("xyzw"));
    QCOMPARE(F.Combo->text(), QStringLiteral("xyz"));
}

void TestIncCombo::escRevertsToEntryText() {
    Form F;
    F.Combo->SetItemIndex(1);
    QVERIFY(F.Show());
    QVERIFY(F.FocusCombo());
    // SetItemIndex has already counted a change, so the test compares with this value. The "b"
    // adds one change and the Esc that takes it back adds another, which gives the 2 expected
    // below.
    const int ChangesAtEntry = F.Changes;
    QTest::keyClick(F.Combo, Qt::Key_B);
    QCOMPARE(F.Combo->text(), kBonus);
    QCOMPARE(F.Combo->ItemIndex(), 0);
    QCOMPARE(F.Combo->Value(), QStringLiteral("B"));

    QTest::keyClick(F.Combo, Qt::Key_Escape);
    QCOMPARE(F.Combo->text(), kOutros);
    QCOMPARE(F.Combo->ItemIndex(), 1);
    QCOMPARE(F.Combo->Value(), QStringLiteral("O"));
    QCOMPARE(F.Combo->selectedText(), kOutros);
    QVERIFY(!F.Combo->Modified());
    QCOMPARE(F.Changes, ChangesAtEntry + 2);

    // Esc while the list is open only closes it.
    QTest::keyClick(F.Combo, Qt::Key_Down);
    QVERIFY(F.Combo->IsDroppedDown());
    QTest::keyClick(F.Combo, Qt::Key_Down);
    QTest::keyClick(F.Combo, Qt::Key_Up);
    QTest::keyClick(F.Combo, Qt::Key_Escape);
    QVERIFY(!F.Combo->IsDroppedDown());
    QCOMPARE(F.Combo->ItemIndex(), 0);

    // Undo goes back to the entry text as well.
    QTest::keySequence(F.Combo, QKeySequence::Undo);
    QCOMPARE(F.Combo->text(), kOutros);
    QCOMPARE(F.Combo->ItemIndex(), 1);
}

void TestIncCombo::escAndEnterReachTheDialogWhenNothingIsOpen() {
    QDialog Dialog;
    auto* Layout = new QVBoxLayout(&Dialog);
    auto* Combo = new TIncCombo(&Dialog);
    auto* Ok = new QPushButton(QStringLiteral("OK"), &Dialog);
    Layout->addWidget(Combo);
    Layout->addWidget(Ok);
    Ok->setDefault(true);
    Combo->Items().Assign(Names());
    int Accepted = 0;
    // The click is just counted and not connected to accept(), so the dialog stays open after
    // Enter and can still be used for the Esc steps.
    QObject::connect(Ok, &QPushButton::clicked, &Dialog, [&Accepted] { ++Accepted; });
    Dialog.show();
    Dialog.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&Dialog));
    Combo->setFocus();
    QTRY_VERIFY(Combo->hasFocus());

    // Enter with the list open closes it; with it closed the default button acts.
    QTest::keyClick(Combo, Qt::Key_Down);
    QVERIFY(Combo->IsDroppedDown());
    QTest::keyClick(Combo, Qt::Key_Return);
    QVERIFY(!Combo->IsDroppedDown());
    QCOMPARE(Accepted, 0);
    QTest::keyClick(Combo, Qt::Key_Return);
    QCOMPARE(Accepted, 1);

    // A modified box takes the first Esc for itself; the next closes the dialog.
    QTest::keyClick(Combo, Qt::Key_C);
    QCOMPARE(Combo->text(), QStringLiteral("Charlie"));
    QTest::keyClick(Combo, Qt::Key_Escape);
    QVERIFY(Dialog.isVisible());
    // Nothing was chosen before the "c", so the entry text is empty and the first Esc goes back to
    // that. The box is then no longer modified and passes the second Esc on, which rejects the
    // dialog.
    QCOMPARE(Combo->text(), QString());
    QTest::keyClick(Combo, Qt::Key_Escape);
    QTRY_VERIFY(!Dialog.isVisible());
    QCOMPARE(Dialog.result(), int(QDialog::Rejected));
}

void TestIncCombo::keysOpenMoveAndEnterPicks() {
    Form F(Names(), {});
    QVERIFY(F.Show());
    QVERIFY(F.FocusCombo());
    // The opening key chooses nothing: the index stays -1 and the focus stays in the box, which
    // goes on receiving the keys while the list is open.
    QTest::keyClick(F.Combo, Qt::Key_Down);
    QVERIFY(F.Combo->IsDroppedDown());
    QCOMPARE(F.DropDownStates, QList<int>{dsButtonOrKey});
    QCOMPARE(F.Combo->ItemIndex(), -1);
    QVERIFY(F.Combo->hasFocus());

    // The first key chooses the best item, the next ones move from it.
    QTest::keyClick(F.Combo, Qt::Key_Down);
    QCOMPARE(F.Combo->ItemIndex(), 0);
    QTest::keyClick(F.Combo, Qt::Key_Down);
    // The three presses choose items 0, 1 and 2. The list has no title row here, so its row and
    // the item index are the same number.
    QTest::keyClick(F.Combo, Qt::Key_Down);
    QCOMPARE(F.Combo->ItemIndex(), 2);
    QCOMPARE(F.Combo->text(), QStringLiteral("Bravo"));
    QCOMPARE(F.List()->Row(), 2);
    QTest::keyClick(F.Combo, Qt::Key_Up);
    QCOMPARE(F.Combo->ItemIndex(), 1);
    // All five rows are visible, and a page is one row less than that, so the step from item 1
    // would lead to 5. It stops at 4, the last item, and a further Down stays there.
    QTest::keyClick(F.Combo, Qt::Key_PageDown);
    QCOMPARE(F.Combo->ItemIndex(), 4); // clamped to the last item
    QTest::keyClick(F.Combo, Qt::Key_Down);
    QCOMPARE(F.Combo->ItemIndex(), 4);

    QTest::keyClick(F.Combo, Qt::Key_Return);
    QVERIFY(!F.Combo->IsDroppedDown());
    QCOMPARE(F.CloseUps, 1);
    QCOMPARE(F.Combo->text(), QStringLiteral("Delta"));
    QCOMPARE(F.Combo->Value(), QStringLiteral("Delta"));
    // Enter closes the list and leaves the whole text selected, so the next typed letter starts a
    // new search.
    QCOMPARE(F.Combo->selectedText(), QStringLiteral("Delta"));
}

// With one visible row, a page of "rows shown less one" would be 0 and the keys would stand still.
// The step must be at least 1. The first PageDown opens the list, the second chooses item 0, and
// the next two go to 1 and 2.
void TestIncCombo::pageKeysStepAtLeastOneRow() {
    Form F(Numbered(5), {});
    F.Combo->DropDownOptions().SetMaxRows(1);
    QVERIFY(F.Show());
    QVERIFY(F.FocusCombo());
    QTest::keyClick(F.Combo, Qt::Key_PageDown);
    QVERIFY(F.Combo->IsDroppedDown());
    QCOMPARE(F.List()->RowsShown(), 1);
    QTest::keyClick(F.Combo, Qt::Key_PageDown);
    QCOMPARE(F.Combo->ItemIndex(), 0);
    QTest::keyClick(F.Combo, Qt::Key_PageDown);
    QCOMPARE(F.Combo->ItemIndex(), 1);
    QTest::keyClick(F.Combo, Qt::Key_PageDown);
    QCOMPARE(F.Combo->ItemIndex(), 2);
    // With a single visible row the top row has to be the chosen one, so it moves along with each
    // step in both directions.
    QCOMPARE(F.List()->TopRow(), 2);
    QTest::keyClick(F.Combo, Qt::Key_PageUp);
    QCOMPARE(F.Combo->ItemIndex(), 1);
    QCOMPARE(F.List()->TopRow(), 1);
}

// In a read-only box the list can still be opened and its row moved, but the row is then separate
// from the choice. From item 1 two presses lead to row 3, while index and text stay with Beta.
void TestIncCombo::readOnlyKeysMoveOnlyTheListRow() {
    Form F(Names(), {});
    F.Combo->SetItemIndex(1);
    F.Combo->SetReadOnly(true);
    QVERIFY(F.Show());
    QVERIFY(F.FocusCombo());
    QTest::keyClicks(F.Combo, QStringLiteral("c"));
    QCOMPARE(F.Combo->text(), QStringLiteral("Beta"));
    QTest::keyClick(F.Combo, Qt::Key_Down);
    QVERIFY(F.Combo->IsDroppedDown());
    QTest::keyClick(F.Combo, Qt::Key_Down);
    QTest::keyClick(F.Combo, Qt::Key_Down);
    QCOMPARE(F.List()->Row(), 3);
    QCOMPARE(F.Combo->ItemIndex(), 1);
    QCOMPARE(F.Combo->text(), QStringLiteral("Beta"));
}

void TestIncCombo::clickOnButtonTogglesAndClickOnRowPicks() {
    Form F(Names(), {});
    QVERIFY(F.Show());
    // The focus is on the other edit at this point, so the click has to bring it to the box as
    // well as open the list. The press opens the list and the release must not close it again.
    QTest::mouseClick(F.Combo, Qt::LeftButton, {}, F.Combo->ButtonRect().center());
    QVERIFY(F.Combo->IsDroppedDown());
    QTRY_VERIFY(F.Combo->hasFocus());
    QCOMPARE(F.DropDownStates, QList<int>{dsButtonOrKey});
    QVERIFY(!F.Combo->ButtonPressed());

    // A second click on the button closes the list.
    QTest::mouseClick(F.Combo, Qt::LeftButton, {}, F.Combo->ButtonRect().center());
    QVERIFY(!F.Combo->IsDroppedDown());
    QCOMPARE(F.CloseUps, 1);

    QTest::mouseClick(F.Combo, Qt::LeftButton, {}, F.Combo->ButtonRect().center());
    QVERIFY(F.Combo->IsDroppedDown());
    // A click on a row is a press and a release, and the two together may report one change only.
    // The count is taken after the opening so that just the pick is measured.
    const int ChangesBefore = F.Changes;
    QTest::mouseClick(F.List(), Qt::LeftButton, {}, F.RowCenter(3));
    QVERIFY(!F.Combo->IsDroppedDown());
    QCOMPARE(F.Combo->ItemIndex(), 3);
    QCOMPARE(F.Combo->text(), QStringLiteral("Charlie"));
    QCOMPARE(F.Changes, ChangesBefore + 1);
    QCOMPARE(F.CloseUps, 2);
    QVERIFY(F.Combo->hasFocus());
}

void TestIncCombo::pressInReadOnlyListOnlyCloses() {
    Form F(Names(), {});
    F.Combo->SetItemIndex(0);
    F.Combo->SetReadOnly(true);
    QVERIFY(F.Show());
    QTest::mouseClick(F.Combo, Qt::LeftButton, {}, F.Combo->ButtonRect().center());
    QVERIFY(F.Combo->IsDroppedDown());
    QTest::mouseClick(F.List(), Qt::LeftButton, {}, F.RowCenter(2));
    QVERIFY(!F.Combo->IsDroppedDown());
    QCOMPARE(F.Combo->ItemIndex(), 0);
    // The list's row is checked as well as the choice: a press in a read-only list closes it
    // without even moving the highlighted row.
    QCOMPARE(F.List()->Row(), 0);
    QCOMPARE(F.Combo->text(), QStringLiteral("Alpha"));
}

void TestIncCombo::typingGoesOnWhileListIsOpen() {
    Form F(Names(), {});
    QVERIFY(F.Show());
    QVERIFY(F.FocusCombo());
    QTest::keyClick(F.Combo, Qt::Key_Down);
    QVERIFY(F.Combo->IsDroppedDown());
    // The list is a window of its own that must not become the active one. If it did, the box
    // would lose the focus and with it the keys typed from here on.
    QVERIFY(!F.List()->isActiveWindow());
    QTest::keyClick(F.Combo, Qt::Key_C);
    QVERIFY(F.Combo->IsDroppedDown());
    QVERIFY(F.Combo->hasFocus());
    QCOMPARE(F.Combo->text(), QStringLiteral("Charlie"));
    QCOMPARE(F.List()->Row(), 3);
    QTest::keyClick(F.Combo, Qt::Key_X);
    QCOMPARE(F.Combo->text(), QStringLiteral("Charlie"));
    // Home puts the caret before the text, so the following "d" is searched by itself and the rest
    // of "Charlie" does not count. Inserted in front instead, it would fit no item and be refused.
    QTest::keyClick(F.Combo, Qt::Key_Home);
    QCOMPARE(F.Combo->text(), QStringLiteral("Charlie"));
    QTest::keyClick(F.Combo, Qt::Key_D);
    QCOMPARE(F.Combo->text(), QStringLiteral("Delta"));
    QCOMPARE(F.List()->Row(), 4);
}

void TestIncCombo::outsideClickAndFocusLossClose() {
    Form F(Names(), {});
    QVERIFY(F.Show());
    QVERIFY(F.FocusCombo());
    // A click in the box's own text leaves the list open.
    QTest::keyClick(F.Combo, Qt::Key_Down);
    QTest::mouseClick(F.Combo, Qt::LeftButton, {}, QPoint(5, F.Combo->height() / 2));
    QVERIFY(F.Combo->IsDroppedDown());
    // The click goes to the window itself. A plain QWidget takes no focus on a click, so the box
    // keeps it, and the closing here comes from the click outside and not from a lost focus. The
    // second half of the test covers the focus.
    QTest::mouseClick(&F.Window, Qt::LeftButton, {}, QPoint(2, 2));
    QVERIFY(!F.Combo->IsDroppedDown());
    QCOMPARE(F.CloseUps, 1);

    QTest::keyClick(F.Combo, Qt::Key_Down);
    QVERIFY(F.Combo->IsDroppedDown());
    QVERIFY(F.FocusOn(F.Other));
    QVERIFY(!F.Combo->IsDroppedDown());
    QCOMPARE(F.CloseUps, 2);
}

// The states column lists the openings expected over the whole test, in order. An empty list means
// the drop-down stays closed; adFocused opens on entering the box and adChanged on the first typed
// letter.
void TestIncCombo::autoDropDownStates_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("openAfterEntry");
    QTest::addColumn<QList<int>>("states");

    QTest::newRow("never") << int(adNever) << false << QList<int>{};
    QTest::newRow("focused") << int(adFocused) << true << QList<int>{dsEntering};
    QTest::newRow("changed") << int(adChanged) << false << QList<int>{dsTyping};
}

void TestIncCombo::autoDropDownStates() {
    QFETCH(int, mode);
    QFETCH(bool, openAfterEntry);
    QFETCH(QList<int>, states);

    Form F(Names(), {});
    F.Combo->SetAutoDropDown(TAutoDropDown(mode));
    QVERIFY(F.Show());
    QVERIFY(F.FocusCombo());
    QCOMPARE(F.Combo->IsDroppedDown(), openAfterEntry);
    QTest::keyClick(F.Combo, Qt::Key_B);
    QCOMPARE(F.Combo->IsDroppedDown(), !states.isEmpty());
    // The list is already open after the first letter in two of the rows, so this second letter
    // must not add another state.
    QTest::keyClick(F.Combo, Qt::Key_R);
    QCOMPARE(F.DropDownStates, states);
}

// An input without an item is marked by an empty text and -1. The "õ" rows show that the search
// ignores case but not accents, as "Bõ" does not fit "Bô". The rows with several characters or
// lines are run by pasting only.
void TestIncCombo::otherWaysOfEnteringTextAreSearched_data() {
    QTest::addColumn<QString>("way");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("itemIndex");

    for (const QString& Way : {QStringLiteral("paste key"), QStringLiteral("input method")}) {
        QTest::newRow(qPrintable(Way + QStringLiteral(": composed ô")))
            << Way << QStringLiteral("ô") << kBonus << 0;
        QTest::newRow(qPrintable(Way + QStringLiteral(": no candidate")))
            << Way << QStringLiteral("x") << QString() << -1;
        QTest::newRow(qPrintable(Way + QStringLiteral(": wrong accent")))
            << Way << QStringLiteral("õ") << QString() << -1;
    }
    QTest::newRow("paste key: several characters")
        << QStringLiteral("paste key") << QStringLiteral("ônus M") << kBonus << 0;
    QTest::newRow("paste key: second line dropped")
        << QStringLiteral("paste key") << QStringLiteral("ô\nzzz") << kBonus << 0;
}

void TestIncCombo::otherWaysOfEnteringTextAreSearched() {
    QFETCH(QString, way);
    QFETCH(QString, input);
    QFETCH(QString, text);
    QFETCH(int, itemIndex);

    Form F;
    QVERIFY(F.Show());
    QVERIFY(F.FocusCombo());
    // Text dropped with the mouse would be one more way in besides those tested here, so the box
    // must not accept drops or start drags.
    QVERIFY(!F.Combo->acceptDrops());
    QVERIFY(!F.Combo->dragEnabled());

    // "B" is typed first; what follows arrives another way.
    QTest::keyClick(F.Combo, Qt::Key_B);
    QCOMPARE(F.Combo->text(), kBonus);
    // Moving the caret removes the selection of the completed tail and leaves the caret right
    // after the "B". The input arrives there, so "ô" is searched as "Bô".
    F.Combo->setCursorPosition(1);
    if (way == QStringLiteral("paste key")) {
        QGuiApplication::clipboard()->setText(input);
        QTest::keySequence(F.Combo, QKeySequence::Paste);
    } else {
        // The event has no text still being composed, just a finished string to commit. It is sent
        // straight to the box, without an input method running.
        QInputMethodEvent Event(QString(), {});
        Event.setCommitString(input);
        QCoreApplication::sendEvent(F.Combo, &Event);
    }
    // A refused input leaves the text as it was.
    QCOMPARE(F.Combo->text(), text.isEmpty() ? kBonus : text);
    // The "B" had already chosen item 0, and a refused input keeps it, so the index is 0 in both
    // cases. The itemIndex column serves to tell accepted inputs from refused ones.
    QCOMPARE(F.Combo->ItemIndex(), 0);
    // The tail begins behind the "B" and the first line of the input. "ônus M" has 6 characters,
    // so the expected selection is mid(7), "EE (Art.150/RICMS)". For "ô\nzzz" just the "ô" counts,
    // which gives mid(2).
    if (itemIndex >= 0)
        QCOMPARE(F.Combo->selectedText(), text.mid(1 + input.section(QLatin1Char('\n'), 0, 0).size()));
}

void TestIncCombo::contextMenuGoesThroughSearch() {
    Form F;
    QVERIFY(F.Show());
    QVERIFY(F.FocusCombo());
    QTest::keyClick(F.Combo, Qt::Key_O);
    QCOMPARE(F.Combo->ItemIndex(), 1);

    // The timer is started before the event is sent, since the callers look at WasEnabled as soon
    // as RunMenu returns. The menu has to be open, used and closed while sendEvent is still
    // running. Actions are looked up by object name, so their visible text does not matter.
    // WasEnabled refers to a local of the test, which outlives the call.
    const auto RunMenu = [&F](const QString& Action, bool& WasEnabled) {
        QTimer::singleShot(0, &F.Window, [Action, &WasEnabled] {
            auto* Menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            QVERIFY(Menu);
            auto* Found = Menu->findChild<QAction*>(Action);
            QVERIFY(Found);
            WasEnabled = Found->isEnabled();
            if (WasEnabled) Found->trigger();
            Menu->close();
        });
        QContextMenuEvent Event(QContextMenuEvent::Mouse, QPoint(4, 4), F.Combo->mapToGlobal(QPoint(4, 4)));
        QCoreApplication::sendEvent(F.Combo, &Event);
    };

    bool Enabled = false;
    // Paste from the menu: "Bô" goes through the search and completes.
    QGuiApplication::clipboard()->setText(QStringLiteral("Bô"));
    F.Combo->selectAll();
    RunMenu(QStringLiteral("edit-paste"), Enabled);
    QVERIFY(Enabled);
    QCOMPARE(F.Combo->text(), kBonus);
    QCOMPARE(F.Combo->ItemIndex(), 0);
    QCOMPARE(F.Combo->Value(), QStringLiteral("B"));

    // A paste that fits no item is refused.
    QGuiApplication::clipboard()->setText(QStringLiteral("zz"));
    // The whole text is selected, so an ordinary paste would replace all of it. As "zz" fits no
    // item, the old text and its item stay.
    F.Combo->selectAll();
    RunMenu(QStringLiteral("edit-paste"), Enabled);
    QCOMPARE(F.Combo->text(), kBonus);
    QCOMPARE(F.Combo->ItemIndex(), 0);

    // Entered with an empty text: the whole text may be cut or deleted.
    F.Combo->selectAll();
    RunMenu(QStringLiteral("edit-cut"), Enabled);
    QVERIFY(Enabled);
    QCOMPARE(F.Combo->text(), QString());
    QCOMPARE(F.Combo->ItemIndex(), -1);
    QCOMPARE(QGuiApplication::clipboard()->text(), kBonus);

    // Entered with a text and no blank allowed: cut and delete are offered disabled.
    QVERIFY(F.FocusOn(F.Other));
    F.Combo->SetItemIndex(1);
    QVERIFY(F.FocusCombo());
    F.Combo->selectAll();
    RunMenu(QStringLiteral("edit-delete"), Enabled);
    QVERIFY(!Enabled);
    RunMenu(QStringLiteral("edit-cut"), Enabled);
    QVERIFY(!Enabled);
    QCOMPARE(F.Combo->text(), kOutros);
    // The key has to follow the same rule as the menu, where Cut was just seen disabled.
    QTest::keySequence(F.Combo, QKeySequence::Cut);
    QCOMPARE(F.Combo->text(), kOutros);
}

// The window is not shown in this test: setting the index, the text, the value and the change
// count must work for a box that is not visible and has no focus.
void TestIncCombo::itemIndexAsTheEditorUsesIt() {
    Form F;
    TIncCombo& Box = *F.Combo;
    QCOMPARE(Box.ItemIndex(), -1);
    QCOMPARE(Box.text(), QString());
    QCOMPARE(Box.Items().Count(), 2);
    QCOMPARE(Box.Items()[0], kBonus);
    QCOMPARE(Box.Values()[1], QStringLiteral("O"));

    Box.SetItemIndex(0);
    QCOMPARE(Box.ItemIndex(), 0);
    QCOMPARE(Box.text(), kBonus);
    QCOMPARE(Box.Value(), QStringLiteral("B"));
    QCOMPARE(F.Changes, 1);

    // The same index again changes nothing and tells nobody.
    Box.SetItemIndex(0);
    QCOMPARE(F.Changes, 1);

    Box.SetItemIndex(1);
    QCOMPARE(Box.text(), kOutros);
    QCOMPARE(Box.Value(), QStringLiteral("O"));
    QCOMPARE(F.Changes, 2);

    Box.SetItemIndex(-1);
    QCOMPARE(Box.ItemIndex(), -1);
    QCOMPARE(Box.text(), QString());
    QCOMPARE(Box.Value(), QString());
    // Setting the index from code counts as a modification, even when it clears the box, and it
    // calls OnChange just as typing does.
    QVERIFY(Box.Modified());
    QCOMPARE(F.Changes, 3);

    // Without stored values the value is the item's first column.
    Box.SetUseValues(false);
    Box.SetItemIndex(1);
    QCOMPARE(Box.Value(), kOutros);

    // Values shorter than the items give an empty value.
    Box.SetUseValues(true);
    // One value now stands for two items. Item 0 has "B"; item 1 has no counterpart, and its value
    // is empty rather than its text.
    Box.Values().Assign({QStringLiteral("B")});
    Box.SetItemIndex(0);
    QCOMPARE(Box.Value(), QStringLiteral("B"));
    Box.SetItemIndex(1);
    QCOMPARE(Box.Value(), QString());

    // The editor places the box over another edit.
    Box.move(7, Box.y());
    Box.resize(20, Box.height());
    Box.setVisible(false);
    QCOMPARE(Box.x(), 7);
    QCOMPARE(Box.width(), 20);
    QVERIFY(Box.isHidden());
}

// With two items the valid indexes are 0 and 1, and -1 clears the choice. The nearest bad values
// are therefore 2 and -2, and the others lie further out.
void TestIncCombo::itemIndexOutOfRangeIsIgnored_data() {
    QTest::addColumn<int>("index");
    QTest::newRow("count") << 2;
    QTest::newRow("beyond") << 7;
    QTest::newRow("-2") << -2;
    QTest::newRow("far below") << -1000;
}

void TestIncCombo::itemIndexOutOfRangeIsIgnored() {
    QFETCH(int, index);
    Form F;
    F.Combo->SetItemIndex(1);
    // Counting starts after the valid call, because an ignored index must not call OnChange
    // either.
    const int Changes = F.Changes;
    F.Combo->SetItemIndex(index);
    QCOMPARE(F.Combo->ItemIndex(), 1);
    QCOMPARE(F.Combo->text(), kOutros);
    QCOMPARE(F.Combo->Value(), QStringLiteral("O"));
    QCOMPARE(F.Changes, Changes);
}

void TestIncCombo::setValueChoosesByValue() {
    Form F;
    F.Combo->SetValue(QStringLiteral("o")); // the values are searched without case
    QCOMPARE(F.Combo->ItemIndex(), 1);
    QCOMPARE(F.Combo->text(), kOutros);

    // No item has this value, so the text is empty and the index -1, yet Value() gives back the
    // "Z" that was set. A value without an item is therefore not lost.
    F.Combo->SetValue(QStringLiteral("Z"));
    QCOMPARE(F.Combo->ItemIndex(), -1);
    QCOMPARE(F.Combo->text(), QString());
    QCOMPARE(F.Combo->Value(), QStringLiteral("Z"));

    // Without stored values the first column must match exactly.
    F.Combo->SetUseValues(false);
    F.Combo->SetValue(QStringLiteral("outros"));
    QCOMPARE(F.Combo->ItemIndex(), -1);
    F.Combo->SetValue(kOutros);
    QCOMPARE(F.Combo->ItemIndex(), 1);
}

void TestIncCombo::enterAndExitEvents() {
    Form F;
    QVERIFY(F.Show());
    // Showing the window can move the focus around before it rests on the edit, so the counters
    // are reset and the figures below count from here.
    F.Enters = F.Exits = 0;
    // -2 is not an index the box can have, so it shows if the handler has not run. The new handler
    // replaces the one from Form and therefore has to count the exits itself.
    int IndexAtExit = -2;
    QString ValueAtExit;
    F.Combo->OnExit = [&](QObject*) {
        ++F.Exits;
        // Index and value are read inside the handler because they must already be settled when
        // OnExit is called, not just after the focus has moved on.
        IndexAtExit = F.Combo->ItemIndex();
        ValueAtExit = F.Combo->Value();
    };
    QVERIFY(F.FocusCombo());
    QCOMPARE(F.Enters, 1);
    QCOMPARE(F.Exits, 0);
    QTest::keyClick(F.Combo, Qt::Key_O);
    QVERIFY(F.FocusOn(F.Other));
    QCOMPARE(F.Exits, 1);
    QCOMPARE(IndexAtExit, 1);
    QCOMPARE(ValueAtExit, QStringLiteral("O"));
    QVERIFY(!F.Combo->Modified());

    // Tab moves in and out as well.
    QTest::keyClick(F.Other, Qt::Key_Tab);
    QTRY_VERIFY(F.Combo->hasFocus());
    QCOMPARE(F.Enters, 2);
    // Entering by the Tab key selects the whole text, so typing at once replaces it.
    QCOMPARE(F.Combo->selectedText(), kOutros);
    QTest::keyClick(F.Combo, Qt::Key_Tab);
    QTRY_VERIFY(!F.Combo->hasFocus());
    QCOMPARE(F.Exits, 2);
}

void TestIncCombo::leavingWithUnmatchedText() {
    Form F(Names(), {});
    F.Combo->SetStyle(csIncSearchEdit);
    // This makes "Beta" the entry text. On entering it is selected, so the typed "zeta" replaces
    // it completely and stands there without an item.
    F.Combo->SetItemIndex(1);
    QVERIFY(F.Show());
    QVERIFY(F.FocusCombo());
    QTest::keyClicks(F.Combo, QStringLiteral("zeta"));
    QCOMPARE(F.Combo->text(), QStringLiteral("zeta"));
    QCOMPARE(F.Combo->ItemIndex(), -1);
    // Without an OnNewItem handler the text goes back to the one at entry.
    QVERIFY(F.FocusOn(F.Other));
    QCOMPARE(F.Combo->text(), QStringLiteral("Beta"));
    QCOMPARE(F.Combo->ItemIndex(), 1);

    // A handler that keeps the accept flag keeps the new text.
    int NewItems = 0;
    F.Combo->OnNewItem = [&](QObject*) {
        ++NewItems;
        // The accept flag is already set when the handler is called. A handler that does nothing
        // about it therefore keeps the text, and refusing takes an explicit SetAcceptNew(false).
        QVERIFY(F.Combo->AcceptNew());
    };
    QVERIFY(F.FocusCombo());
    QTest::keyClicks(F.Combo, QStringLiteral("zeta"));
    QVERIFY(F.FocusOn(F.Other));
    QCOMPARE(NewItems, 1);
    QCOMPARE(F.Combo->text(), QStringLiteral("zeta"));

    // One that clears it has the text reverted.
    F.Combo->OnNewItem = [&](QObject*) { F.Combo->SetAcceptNew(false); };
    QVERIFY(F.FocusCombo());
    QTest::keyClicks(F.Combo, QStringLiteral("omega"));
    QVERIFY(F.FocusOn(F.Other));
    // The text goes back to "zeta" and not to "Beta". The accepted text became the entry text of
    // this last visit, and that is what a refusal restores.
    QCOMPARE(F.Combo->text(), QStringLiteral("zeta"));
}

// An item and its value are tied by position, so sorting has to move both. The pairs b/2 and a/1
// become a/1 and b/2; sorting the items alone would give "a" the value "2".
void TestIncCombo::sortedSwapsValuesAlong() {
    Form F({QStringLiteral("b"), QStringLiteral("a")}, {QStringLiteral("2"), QStringLiteral("1")});
    F.Combo->DropDownOptions().SetSorted(true);
    QCOMPARE(F.Combo->Items().List(), QStringList({QStringLiteral("a"), QStringLiteral("b")}));
    QCOMPARE(F.Combo->Values().List(), QStringList({QStringLiteral("1"), QStringLiteral("2")}));

    // Items added later are sorted in as well.
    F.Combo->Items().Add(QStringLiteral("Ab"));
    F.Combo->Values().Add(QStringLiteral("3"));
    QCOMPARE(F.Combo->Items().List(),
             QStringList({QStringLiteral("a"), QStringLiteral("Ab"), QStringLiteral("b")}));

    // With stored values of another length nothing is sorted.
    Form G({QStringLiteral("b"), QStringLiteral("a")}, {QStringLiteral("2")});
    G.Combo->DropDownOptions().SetSorted(true);
    QCOMPARE(G.Combo->Items().List(), QStringList({QStringLiteral("b"), QStringLiteral("a")}));
}

// The order of the list decides, not the closeness of the match: "ab" chooses "Abd" at index 0
// although "Ab" at index 2 fits exactly. The "c" then replaces the selected "d", and "Abc" is the
// first item to fit.
void TestIncCombo::samePrefixChoosesFirstItem() {
    Form F({QStringLiteral("Abd"), QStringLiteral("Abc"), QStringLiteral("Ab")}, {});
    QVERIFY(F.Show());
    QVERIFY(F.FocusCombo());
    QTest::keyClicks(F.Combo, QStringLiteral("ab"));
    QCOMPARE(F.Combo->ItemIndex(), 0);
    QCOMPARE(F.Combo->text(), QStringLiteral("Abd"));
    QTest::keyClick(F.Combo, Qt::Key_C);
    QCOMPARE(F.Combo->ItemIndex(), 1);
}

void TestIncCombo::columnsSplitAtTabOrSemicolon_data() {
    QTest::addColumn<QString>("item");
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QString>("field");

    QTest::newRow("semicolon") << "Alpha;A;x" << 1 << true << "A";
    QTest::newRow("last runs to the end") << "Alpha;A;x y" << 2 << true << "x y";
    // An item holding a tab is split at tabs alone, so the semicolon stays part of column 0.
    QTest::newRow("tab wins over semicolon") << "Al;pha\tA" << 0 << true << "Al;pha";
    QTest::newRow("missing") << "Alpha" << 1 << false << "";
    QTest::newRow("negative") << "Alpha" << -1 << false << "";
}

void TestIncCombo::columnsSplitAtTabOrSemicolon() {
    QFETCH(QString, item);
    QFETCH(int, column);
    QFETCH(bool, exists);
    QFETCH(QString, field);

    // The variable starts with a text of its own to show that GetColumn overwrites it even when
    // the column does not exist: the "missing" and "negative" rows expect an empty result.
    QString Result = QStringLiteral("junk");
    QCOMPARE(TCustomIncListBoxCombo::GetColumn(item, column, Result), exists);
    QCOMPARE(Result, field);
    if (column >= 0) {
        // Writes one column further on, which may not exist yet. For "Alpha" and column 1 this is
        // column 2, so the one before it has to be created as well for the reading back to find
        // "new" in the right place.
        const QString Written = TCustomIncListBoxCombo::SetColumn(item, column + 1, QStringLiteral("new"));
        QVERIFY(TCustomIncListBoxCombo::GetColumn(Written, column + 1, Result));
        QCOMPARE(Result, QStringLiteral("new"));
    }
}

void TestIncCombo::dropDownRows_data() {
    QTest::addColumn<int>("items");
    QTest::addColumn<int>("maxRows");
    QTest::addColumn<int>("rowsShown");
    QTest::addColumn<bool>("scrollBar");

    QTest::newRow("2 of 7") << 2 << 7 << 2 << false;
    QTest::newRow("20 of 7") << 20 << 7 << 7 << true;
    QTest::newRow("7 of 7") << 7 << 7 << 7 << false;
    // A limit of 0 still shows one row, and three items then need the scroll bar. A list without
    // items also shows one row, but has nothing to scroll.
    QTest::newRow("MaxRows 0") << 3 << 0 << 1 << true;
    QTest::newRow("no items") << 0 << 7 << 1 << false;
}

void TestIncCombo::dropDownRows() {
    QFETCH(int, items);
    QFETCH(int, maxRows);
    QFETCH(int, rowsShown);
    QFETCH(bool, scrollBar);

    Form F(Numbered(items), {});
    F.Combo->DropDownOptions().SetMaxRows(maxRows);
    QVERIFY(F.Show());
    F.Combo->DoDropDown(dsButtonOrKey);
    QVERIFY(F.Combo->IsDroppedDown());
    TIncDropDownList* List = F.List();
    QCOMPARE(List->RowsShown(), rowsShown);
    QCOMPARE(List->RowCount(), std::max(1, items));
    QCOMPARE(List->VerticalScrollBar()->isVisible(), scrollBar);
    // Each visible row takes RowHeight() + 1 pixels and the list adds 4. Two rows of height h give
    // 2 * (h + 1) + 4.
    QCOMPARE(List->height(), rowsShown * (List->RowHeight() + 1) + 4);
    QCOMPARE(List->RowHeight(), QFontMetrics(List->font()).height() + 3);
    if (scrollBar) {
        // The maximum is the highest possible top row, so the last page ends with the last item:
        // 20 items with 7 rows give 13, and 3 items with 1 row give 2.
        QCOMPARE(List->VerticalScrollBar()->maximum(), items - rowsShown);
        QCOMPARE(List->VerticalScrollBar()->pageStep(), rowsShown);
    }
    // The list opens right below the box.
    QCOMPARE(List->geometry().topLeft(), F.Combo->mapToGlobal(QPoint(0, F.Combo->height())));
}

void TestIncCombo::dropDownWidthRule() {
    // A narrow box, as the editor's is: the columns set the width.
    Form F(Numbered(20), {});
    QVERIFY(F.Show());
    // A fixed width is used because the window is shown, and its layout could stretch a box that
    // was merely resized.
    F.Combo->setFixedWidth(20);
    F.Combo->DoDropDown(dsButtonOrKey);
    TIncDropDownList* List = F.List();
    const int ScrollWidth = List->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, List);
    const int Scrolling = List->width();
    F.Combo->CloseUp();
    F.Combo->DropDownOptions().SetMaxRows(25);
    F.Combo->DoDropDown(dsButtonOrKey);
    QVERIFY(!List->VerticalScrollBar()->isVisible());
    // The items are the same in both openings, so the column widths cancel out and the difference
    // is what the scroll bar adds. The first opening shows 7 of 20 rows with a bar, the second all
    // 20 without one.
    QCOMPARE(Scrolling - List->width(), ScrollWidth + 2);
    // The columns fill the client width exactly.
    QCOMPARE(List->CellRect(0, 0).right() + 1, List->ClientRect().right());

    // Width 0 never goes below the box's width, -1 is the box's width, other
    // values are pixels.
    F.Combo->CloseUp();
    F.Combo->setFixedWidth(400);
    F.Combo->DoDropDown(dsButtonOrKey);
    QCOMPARE(List->width(), F.Combo->DropDownWidth());
    F.Combo->CloseUp();
    F.Combo->setFixedWidth(30);
    F.Combo->DropDownOptions().SetWidth(-1);
    F.Combo->DoDropDown(dsButtonOrKey);
    QCOMPARE(List->width(), 30);
    F.Combo->CloseUp();
    F.Combo->DropDownOptions().SetWidth(123);
    F.Combo->DoDropDown(dsButtonOrKey);
    QCOMPARE(List->width(), 123);

    // Aligned right, the list's right edge is the box's.
    F.Combo->CloseUp();
    F.Combo->DropDownOptions().SetWidth(45);
    F.Combo->DropDownOptions().SetAlignHorizontally(daRight);
    F.Combo->DoDropDown(dsButtonOrKey);
    // QRect::right() is the last pixel inside the rectangle, so it is compared with the box's last
    // pixel, width() - 1, in screen coordinates.
    QCOMPARE(List->geometry().right(), F.Combo->mapToGlobal(QPoint(F.Combo->width() - 1, 0)).x());
}

void TestIncCombo::titleRowAndColumns() {
    Form F({QStringLiteral("Alpha;A"), QStringLiteral("Beta;B;extra")}, {});
    TListBoxOptions& Options = F.Combo->DropDownOptions();
    // The title text is split into columns in the same way as the items. It has two columns, but
    // "Beta;B;extra" has three, and the larger number sets the column count.
    Options.SetTitles(true);
    Options.SetTitleText(QStringLiteral("Name;Code"));
    Options.SetTitleColor(QColor(0, 128, 0));
    QVERIFY(F.Show());
    QVERIFY(F.FocusCombo());
    QTest::keyClick(F.Combo, Qt::Key_Down);
    TIncDropDownList* List = F.List();
    QCOMPARE(List->FixedRows(), 1);
    QCOMPARE(List->RowCount(), 3);
    QCOMPARE(List->ColCount(), 3); // the items have up to three columns
    // Two item rows are calculated as in dropDownRows, and the title row adds its own height plus
    // 1.
    QCOMPARE(List->height(), 2 * (List->RowHeight() + 1) + 4 + List->TitleRowHeight() + 1);

    // Typing matches the first column only.
    QTest::keyClick(F.Combo, Qt::Key_B);
    QCOMPARE(F.Combo->text(), QStringLiteral("Beta"));
    QCOMPARE(F.Combo->ItemIndex(), 1);
    // The title takes row 0, so item 1 is in row 2. Row() counts the title and ItemIndex() does
    // not.
    QCOMPARE(List->Row(), 2);

    // The title row is painted in its colour, the rows below are not.
    const QImage Image = List->grab().toImage();
    // CellRect takes the column first, then the row: this is column 1 of the title, and (1, 1)
    // below is the same column in the first item row. The pixels are read near the bottom right
    // corner, where the background shows.
    const QRect Title = List->CellRect(1, 0);
    QCOMPARE(Image.pixelColor(Title.right() - 3, Title.bottom() - 3), QColor(0, 128, 0));
    const QRect Data = List->CellRect(1, 1);
    QVERIFY(Image.pixelColor(Data.right() - 3, Data.bottom() - 2) != QColor(0, 128, 0));

    // A click on the title row picks nothing.
    QTest::mouseClick(List, Qt::LeftButton, {}, Title.center());
    QCOMPARE(F.Combo->ItemIndex(), 1);
    QVERIFY(!F.Combo->IsDroppedDown());
}

void TestIncCombo::colWidthsRejectsBadEntries() {
    Form F({QStringLiteral("Alpha;A"), QStringLiteral("Beta;B")}, {});
    TListBoxOptions& Options = F.Combo->DropDownOptions();
    // A number is a width in characters, measured by the digit "0": 10 gives ten such widths plus
    // 4 pixels. The empty entry after the semicolon is accepted.
    Options.SetColWidths(QStringLiteral("10;"));
    QVERIFY(F.Show());
    F.Combo->DoDropDown(dsButtonOrKey);
    TIncDropDownList* List = F.List();
    const int Zero = QFontMetrics(List->font()).horizontalAdvance(QLatin1Char('0'));
    QCOMPARE(List->ColWidth(0), 10 * Zero + 4);

    // In "10;x" and "4;2.5" the first entry would be valid by itself. The old setting and the old
    // width must still stand afterwards, so the text is refused as a whole and not taken over up
    // to the bad entry.
    for (const QString& Bad : {QStringLiteral("10;x"), QStringLiteral("-1"), QStringLiteral("4;2.5")}) {
        try {
            Options.SetColWidths(Bad);
            QFAIL(qPrintable(QStringLiteral("accepted ") + Bad));
        } catch (const std::invalid_argument& Error) {
            QCOMPARE(QString::fromUtf8(Error.what()),
                     QStringLiteral("Invalid integer value for a column width."));
        }
        QCOMPARE(Options.ColWidths(), QStringLiteral("10;"));
        QCOMPARE(List->ColWidth(0), 10 * Zero + 4);
    }
}

void TestIncCombo::scrollingFollowsKeysAndScrollBar() {
    Form F(Numbered(20), {});
    QVERIFY(F.Show());
    QVERIFY(F.FocusCombo());
    QTest::keyClick(F.Combo, Qt::Key_Down);
    TIncDropDownList* List = F.List();
    QCOMPARE(List->TopRow(), 0);
    QTest::keyClick(F.Combo, Qt::Key_Down); // item 0
    QTest::keyClick(F.Combo, Qt::Key_PageDown);
    QCOMPARE(F.Combo->ItemIndex(), 6);
    // The chosen row is centred.
    QCOMPARE(List->TopRow(), 3);
    QCOMPARE(List->VerticalScrollBar()->value(), 3);
    // The page is 6 rows, so the choice goes from 6 to 12, 18 and then 19, the last item. Centring
    // would ask for top row 16, but the last page begins at 20 - 7 = 13.
    QTest::keyClick(F.Combo, Qt::Key_PageDown);
    QTest::keyClick(F.Combo, Qt::Key_PageDown);
    QTest::keyClick(F.Combo, Qt::Key_PageDown);
    QCOMPARE(F.Combo->ItemIndex(), 19);
    QCOMPARE(List->TopRow(), 13); // no rows run past the last item
    QCOMPARE(List->VerticalScrollBar()->value(), 13);

    // Typing centres too.
    QTest::keyClicks(F.Combo, QStringLiteral("item 1"));
    QCOMPARE(F.Combo->text(), QStringLiteral("Item 10"));
    QCOMPARE(List->TopRow(), 7);

    // The scroll bar moves the rows and leaves the choice alone.
    List->VerticalScrollBar()->setValue(2);
    QCOMPARE(List->TopRow(), 2);
    // QScrollBar limits the value to its maximum, 13. That brings item 13 to the top, so the click
    // below hits a visible row.
    List->VerticalScrollBar()->setValue(100);
    QCOMPARE(List->TopRow(), 13);
    QCOMPARE(F.Combo->ItemIndex(), 10);
    QTest::mouseClick(List, Qt::LeftButton, {}, F.RowCenter(13));
    QCOMPARE(F.Combo->ItemIndex(), 13);
}

void TestIncCombo::highlightAndFocusRectangle() {
    Form F(Names(), {});
    QVERIFY(F.Show());
    F.Combo->DoDropDown(dsButtonOrKey);
    TIncDropDownList* List = F.List();
    const QColor Highlight = List->palette().color(QPalette::Highlight);
    // Takes a new picture of the list on each call, so a change of row shows. The pixel lies 2
    // from the right edge at half the row's height.
    const auto RowHighlighted = [&](int Row) {
        const QImage Image = List->grab().toImage();
        const QRect Cell = List->CellRect(0, Row);
        return Image.pixelColor(Cell.right() - 2, Cell.center().y()) == Highlight;
    };
    // No item chosen: no highlighted row.
    QCOMPARE(F.Combo->ItemIndex(), -1);
    for (int Row = 0; Row < List->RowCount(); ++Row)
        QVERIFY(!RowHighlighted(Row));
    // Setting the index from code while the list is open has to move the highlighted row at once,
    // without closing and opening the list again.
    F.Combo->SetItemIndex(2);
    QCOMPARE(List->Row(), 2);
    QVERIFY(RowHighlighted(2));
    QVERIFY(!RowHighlighted(1));
}

void TestIncCombo::dragPastBottomScrollsAndPicks() {
    Form F(Numbered(20), {});
    QVERIFY(F.Show());
    QVERIFY(F.FocusCombo());
    F.Combo->DoDropDown(dsButtonOrKey);
    TIncDropDownList* List = F.List();
    // The press alone picks the row and starts the scroll timer; there is no need to wait for the
    // release. The test keeps the button held from here until mouseRelease.
    QTest::mousePress(List, Qt::LeftButton, {}, F.RowCenter(4));
    QCOMPARE(F.Combo->ItemIndex(), 4);
    QVERIFY(List->Selecting());
    QVERIFY(List->ScrollTimerActive());
    QCOMPARE(List->ScrollTimerInterval(), 250);

    // Beside the list the row still follows the mouse's height.
    const QPoint Beside(List->width() + 30, F.RowCenter(5).y());
    // The move is built by hand so that it carries the held left button. A move is no press, so
    // the button that caused it is NoButton.
    QMouseEvent Move(QEvent::MouseMove, Beside, List->mapToGlobal(Beside), Qt::NoButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(List, &Move);
    QCOMPARE(F.Combo->ItemIndex(), 5);

    // Below the list every tick moves one row down and picks it.
    const QPoint Below(10, List->height() + 9);
    QMouseEvent Down(QEvent::MouseMove, Below, List->mapToGlobal(Below), Qt::NoButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(List, &Down);
    QCOMPARE(F.Combo->ItemIndex(), 5);
    // The tick is called directly, so the test need not wait for the timer.
    List->ScrollTimerTick();
    QCOMPARE(F.Combo->ItemIndex(), 6);
    QCOMPARE(List->ScrollTimerInterval(), TIncDropDown::ScrollInterval(10));
    List->ScrollTimerTick();
    QCOMPARE(F.Combo->ItemIndex(), 7);
    // Dragging scrolls just far enough to show the new row: rows 0 to 6 were visible, so row 7
    // needs top row 1. Keys and typing would have centred it and given 4.
    QCOMPARE(List->TopRow(), 1);

    // The button is let go outside the list, and this still closes it and keeps the row picked
    // last.
    QTest::mouseRelease(List, Qt::LeftButton, {}, Below);
    QVERIFY(!F.Combo->IsDroppedDown());
    QVERIFY(!List->ScrollTimerActive());
    QCOMPARE(F.Combo->ItemIndex(), 7);
    QCOMPARE(F.Combo->text(), QStringLiteral("Item 07"));

    // A move with no button held changes nothing.
    F.Combo->DoDropDown(dsButtonOrKey);
    QMouseEvent Hover(QEvent::MouseMove, F.RowCenter(9), List->mapToGlobal(F.RowCenter(9)), Qt::NoButton,
                      Qt::NoButton, {});
    QCoreApplication::sendEvent(List, &Hover);
    QCOMPARE(F.Combo->ItemIndex(), 7);
}

// The rows fit 250 up to a distance of 3, then 15 less for each further pixel, but not below 0.
// Distance 10 gives 250 - 7 * 15 = 145, 19 gives 10, and 20 would give -5 and so becomes 0.
void TestIncCombo::scrollIntervalByDistance_data() {
    QTest::addColumn<int>("distance");
    QTest::addColumn<int>("interval");
    QTest::newRow("0") << 0 << 250;
    QTest::newRow("3") << 3 << 250;
    QTest::newRow("4") << 4 << 235;
    QTest::newRow("10") << 10 << 145;
    QTest::newRow("19") << 19 << 10;
    QTest::newRow("20") << 20 << 0;
    QTest::newRow("500") << 500 << 0;
}

void TestIncCombo::scrollIntervalByDistance() {
    QFETCH(int, distance);
    QFETCH(int, interval);
    QCOMPARE(TIncDropDown::ScrollInterval(distance), interval);
}

void TestIncCombo::parentFontFollowsFontChange() {
    Form F(Names(), {});
    TListBoxOptions& Options = F.Combo->DropDownOptions();
    QVERIFY(Options.ParentFont());
    QFont Big = F.Combo->font();
    Big.setPointSize(Big.pointSize() + 8);
    F.Combo->setFont(Big);
    F.Combo->DoDropDown(dsButtonOrKey);
    QCOMPARE(F.List()->font().pointSize(), Big.pointSize());
    F.Combo->CloseUp();

    QFont Small = Big;
    Small.setPointSize(6);
    // Giving the list a font of its own ends the link to the box's font, and the font applies at
    // once although the list is closed. SetColor does the same with the link for the colour, and
    // the grid lines take that colour too.
    Options.SetFont(Small);
    QVERIFY(!Options.ParentFont());
    QCOMPARE(F.List()->font().pointSize(), 6);
    Options.SetColor(QColor(1, 2, 3));
    QVERIFY(!Options.ParentColor());
    QCOMPARE(F.List()->GridColor(), QColor(1, 2, 3));
}

void TestIncCombo::charCaseConvertsTypedText() {
    Form F(Names(), {});
    F.Combo->SetCharCase(ecUpperCase);
    QVERIFY(F.Show());
    QVERIFY(F.FocusCombo());
    QTest::keyClick(F.Combo, Qt::Key_B);
    // The conversion covers the completed tail as well as the typed letter, but just in the text
    // shown: the value is still the item in its own spelling.
    QCOMPARE(F.Combo->text(), QStringLiteral("BETA"));
    QCOMPARE(F.Combo->ItemIndex(), 1);
    QCOMPARE(F.Combo->Value(), QStringLiteral("Beta"));

    // "zq" fits no item, so the free text style is needed for it to be kept. The text is selected
    // first so that it is replaced and not added to.
    F.Combo->SetStyle(csIncSearchEdit);
    F.Combo->SetCharCase(ecLowerCase);
    F.Combo->selectAll();
    QTest::keyClicks(F.Combo, QStringLiteral("ZQ"));
    QCOMPARE(F.Combo->text(), QStringLiteral("zq"));
}

void TestIncCombo::buttonShownByShowComboButton_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("shownUnfocused");
    QTest::addColumn<bool>("shownFocused");
    QTest::newRow("always") << int(scAlways) << true << true;
    QTest::newRow("never") << int(scNever) << false << false;
    QTest::newRow("focused") << int(scFocused) << false << true;
}

void TestIncCombo::buttonShownByShowComboButton() {
    QFETCH(int, mode);
    QFETCH(bool, shownUnfocused);
    QFETCH(bool, shownFocused);

    Form F(Names(), {});
    F.Combo->SetShowComboButton(TShowComboButton(mode));
    QVERIFY(F.Show());
    // ButtonRect() has its width even while the button is hidden. The test needs it for the
    // expected text margin, which leaves room for the button only while it is shown.
    const int Button = F.Combo->ButtonRect().width();
    QCOMPARE(F.Combo->IsButtonShown(), shownUnfocused);
    QCOMPARE(F.Combo->textMargins().right(), shownUnfocused ? Button : 0);
    // The press focuses the box first, so a button shown while focused
    // takes the click.
    QTest::mouseClick(F.Combo, Qt::LeftButton, {}, F.Combo->ButtonRect().center());
    QCOMPARE(F.Combo->IsDroppedDown(), shownFocused);
    F.Combo->CloseUp();
    QVERIFY(F.FocusCombo());
    QCOMPARE(F.Combo->IsButtonShown(), shownFocused);
    QCOMPARE(F.Combo->textMargins().right(), shownFocused ? Button : 0);
    QVERIFY(F.FocusOn(F.Other));
    QCOMPARE(F.Combo->IsButtonShown(), shownUnfocused);
}

void TestIncCombo::dragFromButtonIntoList() {
    Form F(Names(), {});
    QVERIFY(F.Show());
    QTest::mousePress(F.Combo, Qt::LeftButton, {}, F.Combo->ButtonRect().center());
    QVERIFY(F.Combo->IsDroppedDown());
    QVERIFY(F.Combo->ButtonPressed());
    TIncDropDownList* List = F.List();

    // The button stays held; the drag goes on into the list, which picks rows.
    const auto MoveTo = [&F](const QPoint& Global) {
        const QPoint Local = F.Combo->mapFromGlobal(Global);
        QMouseEvent Move(QEvent::MouseMove, Local, Global, Qt::NoButton, Qt::LeftButton, {});
        QCoreApplication::sendEvent(F.Combo, &Move);
    };
    MoveTo(List->mapToGlobal(F.RowCenter(2)));
    // Once the mouse is over the list the button in the box is drawn up again, and the list takes
    // over the selecting as if the press had been made in it.
    QVERIFY(!F.Combo->ButtonPressed());
    QVERIFY(List->Selecting());
    QCOMPARE(F.Combo->ItemIndex(), 2);
    MoveTo(List->mapToGlobal(F.RowCenter(3)));
    QCOMPARE(F.Combo->ItemIndex(), 3);

    const QPoint Global = List->mapToGlobal(F.RowCenter(3));
    // The release also goes to the box. It names the left button as the one let go and NoButton as
    // still held, and it has to end the selecting in the list and close it.
    QMouseEvent Release(QEvent::MouseButtonRelease, F.Combo->mapFromGlobal(Global), Global, Qt::LeftButton,
                        Qt::NoButton, {});
    QCoreApplication::sendEvent(F.Combo, &Release);
    QVERIFY(!F.Combo->IsDroppedDown());
    QCOMPARE(F.Combo->text(), QStringLiteral("Charlie"));
}

void TestIncCombo::listFollowsItemChangesWhileOpen() {
    Form F(Names(), {});
    QVERIFY(F.Show());
    QVERIFY(F.FocusCombo());
    QTest::keyClick(F.Combo, Qt::Key_Down);
    QCOMPARE(F.List()->RowsShown(), 5);
    F.Combo->Items().Add(QStringLiteral("Echo"));
    F.Combo->Items().Add(QStringLiteral("Foxtrot"));
    F.Combo->Items().Add(QStringLiteral("Golf"));
    QCOMPARE(F.List()->RowCount(), 8);
    // The open list grows with the items up to its limit: from 5 rows for five items to 7 for
    // eight, and from then on it needs a scroll bar.
    QCOMPARE(F.List()->RowsShown(), 7);
    QVERIFY(F.List()->VerticalScrollBar()->isVisible());
    QTest::keyClick(F.Combo, Qt::Key_G);
    QCOMPARE(F.Combo->ItemIndex(), 7);
    QCOMPARE(F.List()->Row(), 7);

    // Removing the chosen item leaves no dangling choice.
    F.Combo->Items().Delete(7);
    QCOMPARE(F.Combo->ItemIndex(), -1);
    QCOMPARE(F.List()->RowCount(), 7);
}

void TestIncCombo::freeTextTakesCodePageCharactersOnly() {
    Form F(Names(), {});
    F.Combo->SetStyle(csIncSearchEdit);
    QVERIFY(F.Show());
    QVERIFY(F.FocusCombo());
    QInputMethodEvent Event(QString(), {});
    // The arrow, the control character and the emoji have to go, and the rest of the string has to
    // stay, so one bad character does not refuse the whole input. The emoji takes two UTF-16
    // units, which must both disappear. The "z" keeps the text clear of every item, so nothing is
    // completed.
    Event.setCommitString(QStringLiteral("z€\u2192é\u0001") + QString::fromUtf8("\xF0\x9F\x98\x80") +
                          QStringLiteral("\u201C"));
    QCoreApplication::sendEvent(F.Combo, &Event);
    QCOMPARE(F.Combo->text(), QStringLiteral("z€é\u201C"));
    // Keys carrying a character of a keyboard layout go the same way.
    const auto TypeKey = [&F](const QString& Text) {
        QKeyEvent Press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, Text);
        QCoreApplication::sendEvent(F.Combo, &Press);
    };
    TypeKey(QStringLiteral("\u2192"));
    TypeKey(QString::fromUtf8("\xF0\x9F\x98\x80"));
    QCOMPARE(F.Combo->text(), QStringLiteral("z€é\u201C"));
    TypeKey(QStringLiteral("ç"));
    QCOMPARE(F.Combo->text(), QStringLiteral("z€é\u201Cç"));
}

void TestIncCombo::dropDownPlacement_data() {
    QTest::addColumn<bool>("nearBottom");
    QTest::addColumn<int>("alignVertically");
    QTest::addColumn<bool>("below");

    QTest::newRow("room below") << false << int(daBottom) << true;
    // Two different reasons lead to a list above the box: too little room below it, or daTop set
    // while there is room enough.
    QTest::newRow("screen ends") << true << int(daBottom) << false;
    QTest::newRow("asked above") << false << int(daTop) << false;
}

void TestIncCombo::dropDownPlacement() {
    QFETCH(bool, nearBottom);
    QFETCH(int, alignVertically);
    QFETCH(bool, below);

    Form F(Numbered(10), {});
    F.Combo->DropDownOptions().SetAlignVertically(TDropDownAlignV(alignVertically));
    QVERIFY(F.Show());
    const QRect Area = F.Combo->screen()->availableGeometry();
    // In the first case the window ends 2 pixels above the bottom of the screen area, so the list
    // can't fit below. In the other it stands 250 pixels from the top, which leaves room on both
    // sides for the seven visible rows.
    if (nearBottom)
        F.Window.move(F.Window.x(), Area.bottom() - F.Window.frameGeometry().height() - 2);
    else
        F.Window.move(F.Window.x(), Area.top() + 250);
    // A moved window may take its new place a little later, so the test waits. Both positions put
    // the box more than 200 pixels below the top of the area.
    QTRY_VERIFY(F.Combo->mapToGlobal(QPoint(0, 0)).y() > Area.top() + 200);
    F.Combo->DoDropDown(dsButtonOrKey);
    const QRect List = F.List()->geometry();
    if (below)
        QCOMPARE(List.top(), F.Combo->mapToGlobal(QPoint(0, F.Combo->height())).y());
    else
        QCOMPARE(List.bottom() + 1, F.Combo->mapToGlobal(QPoint(0, 0)).y());
    QCOMPARE(List.left(), F.Combo->mapToGlobal(QPoint(0, 0)).x());

    // A list that grows while open is placed again.
    F.Combo->Items().Assign(Numbered(3));
    QVERIFY(F.List()->geometry().height() < List.height());
    if (!below) QCOMPARE(F.List()->geometry().bottom() + 1, F.Combo->mapToGlobal(QPoint(0, 0)).y());
}

// Creates the QApplication that the widgets need and runs the slots of the class. The moc file is
// included below because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestIncCombo)
#include "test_inccombo.moc"
