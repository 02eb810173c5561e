/*
 * Runs an incremental-search edit with a drop-down of multi-column items and a parallel list of
 * stored values. Both string lists report changes to the combo, which sorts them if asked, drops
 * indexes that no longer fit and lays out an existing drop-down again. Typed text is matched in
 * FindCandidate, while clicks, keys and program calls that choose an item go through SetItemIndex;
 * both keep the chosen index and the value in step. Column widths are measured by the combo,
 * stored in the options and read back by the list, so measuring has to come before widths are
 * applied.
 */
#include "IncCombo.h"

#include <QCollator>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

// ---------------------------------------------------------------------------
// TIncStringList

void TIncStringList::Changed() {
    // Inside a batch a change is just remembered; the outermost EndUpdate reports it once, however
    // many edits were made.
    if (FUpdateCount > 0) {
        FChangedWhileUpdating = true;
        return;
    }
    if (OnChange) OnChange();
}

void TIncStringList::Add(const QString& Value) {
    FList.append(Value);
    Changed();
}

// An index outside the list is clamped, so -3 inserts at the front and 99 in a list of 4 appends.
void TIncStringList::Insert(int Index, const QString& Value) {
    FList.insert(std::clamp(Index, 0, Count()), Value);
    Changed();
}

// An index outside the list is ignored without a notification, as in Delete and Exchange.
void TIncStringList::Put(int Index, const QString& Value) {
    if (Index < 0 || Index >= Count()) return;
    FList[Index] = Value;
    Changed();
}

void TIncStringList::Delete(int Index) {
    if (Index < 0 || Index >= Count()) return;
    FList.removeAt(Index);
    Changed();
}

void TIncStringList::Exchange(int A, int B) {
    if (A < 0 || B < 0 || A >= Count() || B >= Count() || A == B) return;
    FList.swapItemsAt(A, B);
    Changed();
}

void TIncStringList::Clear() {
    if (FList.isEmpty()) return;
    FList.clear();
    Changed();
}

// Notifies even when the new strings equal the old ones, unlike Clear on an empty list.
void TIncStringList::Assign(const QStringList& Values) {
    FList = Values;
    Changed();
}

int TIncStringList::IndexOf(const QString& Value) const {
    for (int I = 0; I < Count(); ++I)
        if (FList[I].compare(Value, Qt::CaseInsensitive) == 0) return I;
    return -1;
}

// Calls nest: each one needs its own EndUpdate, or OnChange stays held back.
void TIncStringList::BeginUpdate() {
    ++FUpdateCount;
}

void TIncStringList::EndUpdate() {
    // An EndUpdate without a matching BeginUpdate is ignored, so the count cannot go negative.
    if (FUpdateCount == 0 || --FUpdateCount > 0) return;
    if (FChangedWhileUpdating) {
        // Reset before notifying, so that a handler which starts a batch of its own begins with a
        // clean flag.
        FChangedWhileUpdating = false;
        Changed();
    }
}

// ---------------------------------------------------------------------------
// TListBoxOptions

TListBoxOptions::TListBoxOptions(TCustomIncListBoxCombo* Owner) : TDropDownOptions(Owner), FCombo(Owner) {}

void TListBoxOptions::SetColCount(int Value) {
    // A negative count becomes 0, which means the measured column count is used.
    FColCount = std::max(0, Value);
    Changed();
}

void TListBoxOptions::SetColWidths(const QString& Value) {
    // Must run before the assignment: it throws on a bad entry, and the old text then survives.
    TIncDropDown::CheckColWidths(Value);
    FColWidths = Value;
    Changed();
}

void TListBoxOptions::SetTitleText(const QString& Value) {
    FTitleText = Value;
    // Titles count towards the measured widths, so a new title can widen a column.
    if (FCombo) FCombo->MeasureColumns();
    Changed();
}

// Turning sorting off leaves the items in their present order. An empty list gives QuickSort the
// range 0 to -1, which it rejects.
void TListBoxOptions::SetSorted(bool Value) {
    FSorted = Value;
    if (Value && FCombo) FCombo->QuickSort(0, FCombo->Items().Count() - 1);
    Changed();
}

// Does not call Changed: these are results of measuring, not settings, and ApplyColumns measures
// again each time it runs.
void TListBoxOptions::SetMeasured(int ColCount, const QVector<int>& Widths) {
    FMeasuredColCount = std::max(1, ColCount);
    FMeasuredWidths = Widths;
}

void TListBoxOptions::ApplyTo(TIncDropDown& Grid) const {
    TDropDownOptions::ApplyTo(Grid);
    // Any other kind of grid gets just the common options. The texts are handed over before
    // ApplyColumns, because ApplyColWidths reads the width text back from the list.
    if (auto* List = qobject_cast<TIncDropDownList*>(&Grid)) {
        List->SetTitleText(FTitleText);
        List->SetColWidths(FColWidths);
        List->ApplyColumns();
    }
}

// ---------------------------------------------------------------------------
// TIncDropDownList

TIncDropDownList::TIncDropDownList(TCustomIncListBoxCombo* Combo) : TIncDropDown(Combo), FListCombo(Combo) {}

void TIncDropDownList::ApplyColumns() {
    const TListBoxOptions& Options = FListCombo->DropDownOptions();
    // Options is a reference, so the count read next is the one just measured. A column count set
    // by the program takes precedence over it.
    FListCombo->MeasureColumns();
    const int Count = Options.ColCount() > 0 ? Options.ColCount() : Options.MeasuredColCount();
    SetColCount(Count);
    ApplyColWidths();
    LayoutWidth();
}

void TIncDropDownList::ApplyColWidths() {
    // Entries are characters wide; the others take what the items need.
    const TListBoxOptions& Options = FListCombo->DropDownOptions();
    const QStringList Entries = ColWidthsText().isEmpty() ? QStringList() : SplitColumns(ColWidthsText());
    const QVector<int> Measured = Options.MeasuredWidths();
    const int ZeroWidth = QFontMetrics(font()).horizontalAdvance(QLatin1Char('0'));
    for (int Col = 0; Col < ColCount(); ++Col) {
        const QString Entry = Col < Entries.size() ? Entries[Col].trimmed() : QString();
        // With a '0' 7 pixels wide, the entry "10" gives 10 * 7 + 4 = 74. An empty entry takes the
        // measured width plus 4, and a column that was not measured counts as 0 and ends up 4
        // wide.
        const int Width = Entry.isEmpty() ? Measured.value(Col) + 4 : Entry.toInt() * ZeroWidth + 4;
        SetColWidth(Col, Width);
    }
}

void TIncDropDownList::ChooseRow() {
    const int Index = Row() - FixedRows();
    // The title row gives a negative index, and the blank row shown for an empty list gives 0 with
    // a count of 0; neither chooses anything.
    if (Index < 0 || Index >= FListCombo->Items().Count()) return;
    FListCombo->SetItemIndex(Index);
}

void TIncDropDownList::MouseDown(Qt::MouseButton Button, const QPoint& Pos, bool DoubleClick) {
    if (DoubleClick) return;
    // When the text may not be modified, a left press is dropped before the base class sees it.
    // Other buttons still reach the base class but choose nothing.
    if (Button == Qt::LeftButton && !FListCombo->CanModify()) return;
    TIncDropDown::MouseDown(Button, Pos, DoubleClick);
    if (Button != Qt::LeftButton) return;
    const int Row = RowAt(Pos.y());
    if (Row >= FixedRows()) {
        StartScrollTimer(250);
        SetRow(Row);
        update();
        ChooseRow();
    }
    // Set even when the press hit the title row, so a drag that starts there also chooses through
    // MouseMove.
    FSelecting = true;
}

void TIncDropDownList::MouseMove(const QPoint& Pos) {
    TIncDropDown::MouseMove(Pos);
    if (FSelecting) ChooseRow();
}

// The base class tick runs first, so the row chosen is the one current after it.
void TIncDropDownList::ScrollTimerTick() {
    TIncDropDown::ScrollTimerTick();
    if (FSelecting) ChooseRow();
}

void TIncDropDownList::ButtonReleased(bool Selecting) {
    if (Selecting) ChooseRow();
}

void TIncDropDownList::DrawCell(QPainter& Painter, int Col, int Row, const QRect& Rect) {
    if (Row < FixedRows()) {
        QString Text;
        TCustomIncListBoxCombo::GetColumn(TitleText(), Col, Text);
        Painter.setFont(TitleFont());
        Painter.setBrush(TitleColor());
        Painter.setPen(palette().color(QPalette::ButtonText));
        WriteText(Painter, Rect.adjusted(1, 1, -1, -1), 1, 1, Text);
        // Raised like a button: light along the left and top, shadow along
        // the bottom and right.
        Painter.setPen(palette().color(QPalette::Light));
        Painter.drawLine(Rect.left(), Rect.bottom() - 1, Rect.left(), Rect.top());
        Painter.drawLine(Rect.left(), Rect.top(), Rect.right(), Rect.top());
        Painter.setPen(palette().color(QPalette::Dark));
        Painter.drawLine(Rect.left() + 1, Rect.bottom() - 1, Rect.right() - 1, Rect.bottom() - 1);
        Painter.drawLine(Rect.right() - 1, Rect.bottom() - 1, Rect.right() - 1, Rect.top());
        return;
    }
    const int Index = Row - FixedRows();
    // An empty list still has one data row, which has no item behind it and is drawn blank.
    const QString Text = Index < FListCombo->Items().Count() ? FListCombo->ItemColumn(Index, Col) : QString();
    // The current row is filled just when an item is chosen. Otherwise it merely marks the best
    // match, and AfterPaint draws a focus row there instead.
    const bool Highlighted = FListCombo->ItemIndex() != -1 && Row == this->Row();
    QRect Cell = Rect;
    // Without column lines the cell grows by one pixel on each side, so the fill also covers the
    // place between columns.
    if (!ColLines()) Cell.adjust(-1, 0, 1, 0);
    Painter.setFont(font());
    Painter.setBrush(Highlighted ? palette().color(QPalette::Highlight) : GridColor());
    Painter.setPen(Highlighted ? palette().color(QPalette::HighlightedText)
                               : palette().color(QPalette::Text));
    WriteText(Painter, Cell, 2, 2, Text);
}

void TIncDropDownList::AfterPaint(QPainter& Painter) {
    if (FListCombo->ItemIndex() == -1 && FListCombo->Items().Count() > 0) DrawFocusRow(Painter, Row());
}

// ---------------------------------------------------------------------------
// TCustomIncListBoxCombo

TCustomIncListBoxCombo::TCustomIncListBoxCombo(QWidget* Parent)
    : TCustomIncCombo(Parent), FOptions(std::make_unique<TListBoxOptions>(this)) {
    // New items change the column widths, new values do not; the flag tells ListChanged whether to
    // measure.
    FItems.OnChange = [this] { ListChanged(true); };
    FValues.OnChange = [this] { ListChanged(false); };
}

TCustomIncListBoxCombo::~TCustomIncListBoxCombo() {
    // Done here while this class's members still exist, since the list holds a plain pointer to
    // the combo. The callbacks are cleared next because they capture this.
    DestroyDropDown();
    FItems.OnChange = nullptr;
    FValues.OnChange = nullptr;
}

TIncDropDown* TCustomIncListBoxCombo::GetDropDown() const {
    return FList.get();
}

TDropDownOptions* TCustomIncListBoxCombo::GetDropDownOptions() const {
    return FOptions.get();
}

// Result is cleared first, so it is empty whenever false is returned.
bool TCustomIncListBoxCombo::GetColumn(const QString& Item, int Column, QString& Result) {
    Result.clear();
    if (Column < 0) return false;
    const QStringList Fields = TIncDropDown::SplitColumns(Item);
    if (Column >= Fields.size()) return false;
    Result = Fields[Column];
    return true;
}

// Semicolons are kept when the item uses them and has no TAB; otherwise fields are joined by TABs.
// Writing "x" to column 3 of "a;b" gives "a;b;;x", and to column 2 of "a" gives "a", two TABs and
// "x". A negative column returns the item unchanged.
QString TCustomIncListBoxCombo::SetColumn(const QString& Item, int Column, const QString& Text) {
    if (Column < 0) return Item;
    const QChar Separator = Item.contains(QLatin1Char('\t')) || !Item.contains(QLatin1Char(';'))
                                ? QLatin1Char('\t')
                                : QLatin1Char(';');
    QStringList Fields = Item.isEmpty() ? QStringList{QString()} : Item.split(Separator);
    while (Fields.size() <= Column)
        Fields.append(QString());
    Fields[Column] = Text;
    return Fields.join(Fields.size() > 1 ? QString(Separator) : QString());
}

QString TCustomIncListBoxCombo::ItemColumn(int Index, int Column) const {
    QString Result;
    GetColumn(FItems[Index], Column, Result);
    return Result;
}

QString TCustomIncListBoxCombo::FirstColumn(int Index) const {
    return ItemColumn(Index, 0);
}

QString TCustomIncListBoxCombo::ValueOf(int Index) const {
    if (Index < 0 || Index >= FItems.Count()) return QString();
    if (FUseValues) return FValues[Index]; // empty when Values is shorter
    return FirstColumn(Index);
}

// The search in Values ignores case, while the one in first columns is exact. A hit in Values
// beyond the last item counts as not found.
int TCustomIncListBoxCombo::IndexOfValue(const QString& Value) const {
    if (FUseValues) {
        const int Index = FValues.IndexOf(Value);
        return Index < FItems.Count() ? Index : -1;
    }
    for (int I = 0; I < FItems.Count(); ++I)
        if (FirstColumn(I) == Value) return I;
    return -1;
}

void TCustomIncListBoxCombo::FollowRow(int Index) {
    if (FList && Index >= 0) FList->SetRow(Index + FList->FixedRows());
}

void TCustomIncListBoxCombo::SetItemIndex(int Index) {
    if (Index < -1 || Index >= FItems.Count()) return;
    // Choosing the same item again does nothing, not even notify. -1 is let through, because text
    // may still be left in the edit with no item chosen.
    if (Index == FItemIndex && Index != -1) return;
    if (Index >= 0) {
        FItemIndex = Index;
        FollowRow(Index);
        SetEditText(FirstColumn(Index));
        FValue = ValueOf(Index);
        SyncSelection();
        // Reads the text back instead of using Index, because SyncSelection may have replaced an
        // empty text with the first item's.
        SetCandidate(text());
    } else {
        SetEditText(QString());
        FValue.clear();
        if (FItemIndex != -1) {
            FItemIndex = -1;
            SetModified(true);
        }
    }
    // The text now shown is the program's choice, not a search left open.
    SetTypedText(text());
    SetFound(true);
    selectAll();
    if (FList) FList->update();
    // Comes last, so that a handler sees the index, value, text and list already in agreement.
    NotifyChange();
}

void TCustomIncListBoxCombo::SetValue(const QString& Value) {
    SetItemIndex(IndexOfValue(Value));
    // Set after SetItemIndex, which stores the item's own value or clears it. With Values "F" and
    // "S", SetValue("s") chooses item 1 and Value() returns "s".
    FValue = Value;
}

// Remembers the choice so that RevertText can restore it together with the text.
void TCustomIncListBoxCombo::BeginEditing() {
    TCustomIncCombo::BeginEditing();
    FEntryValue = FValue;
    FEntryItemIndex = FItemIndex;
}

void TCustomIncListBoxCombo::FindCandidate() {
    if (FItems.Count() == 0) return;
    const QString Typed = TypedText();
    int Best = 0;
    int BestCount = 0;
    for (int I = 0; I < FItems.Count(); ++I) {
        const int Count = CommonLength(FirstColumn(I), Typed);
        // The comparison is strict, so the earliest item wins a tie: counts of 0, 3 and 3 make
        // item 1 the best. If nothing scores, item 0 is.
        if (Count > BestCount) {
            Best = I;
            BestCount = Count;
        }
    }
    // Kept even when the match below fails, so the list can show the nearest row and NavigationKey
    // can start from it.
    FBestIndex = Best;
    SetCandidate(FirstColumn(Best));
    if (MatchText(Typed, Candidate(), false)) {
        FItemIndex = Best;
        FValue = ValueOf(Best);
    } else {
        FItemIndex = -1;
        FValue.clear();
    }
    // Overrides the match above: where blank is allowed, empty text means no item, whatever the
    // search came up with.
    if (Typed.isEmpty() && CanBeBlank()) {
        FItemIndex = -1;
        SetCandidate(QString());
        FValue.clear();
    }
    FollowRow(FItemIndex >= 0 ? FItemIndex : FBestIndex);
    if (FList) FList->update();
}

void TCustomIncListBoxCombo::SyncSelection() {
    SetModified(true);
    // Where blank is not allowed, emptying a text that was filled when editing began falls back to
    // the first item. If it was empty from the start, it may stay so.
    if (text().isEmpty() && Style() == csIncSearch && FItems.Count() > 0 && !CanBeBlank() &&
        !EntryText().isEmpty()) {
        FItemIndex = 0;
        SetEditText(FirstColumn(0));
        FValue = ValueOf(0);
        FollowRow(0);
        selectAll();
    }
}

void TCustomIncListBoxCombo::Research() {
    // Copied before the search, since FindCandidate overwrites FValue.
    const QString Kept = FValue;
    TCustomIncCombo::Research();
    // With stored values, the value picks among items that show the same text.
    if (FUseValues && !Kept.isEmpty()) {
        // With items "Smith" and "Smith" and values "1" and "2", a text search lands on item 0; a
        // kept value of "2" leads back to item 1. The text check stops an old value from
        // overriding a different text.
        const int Index = IndexOfValue(Kept);
        if (Index >= 0 && FirstColumn(Index).compare(text(), Qt::CaseInsensitive) == 0) {
            FItemIndex = Index;
            FValue = ValueOf(Index);
            FollowRow(Index);
        }
    }
}

void TCustomIncListBoxCombo::NewItem() {
    if (Found() || (CanBeBlank() && text().isEmpty())) return;
    // Accepting is the default once a handler exists; without a handler the new text is refused
    // and the entry text comes back.
    FAcceptNew = true;
    if (OnNewItem)
        OnNewItem(this);
    else
        FAcceptNew = false;
    if (!FAcceptNew) {
        RevertText();
        NotifyChange();
    }
}

void TCustomIncListBoxCombo::RevertText() {
    TCustomIncCombo::RevertText();
    // The choice goes back with the text.
    FValue = FEntryValue;
    // The items may have become fewer since editing began, so a remembered index past the end
    // becomes -1.
    FItemIndex = FEntryItemIndex < FItems.Count() ? FEntryItemIndex : -1;
    SetTypedText(text());
    SetFound(true);
    FollowRow(FItemIndex);
    if (FList) FList->update();
}

void TCustomIncListBoxCombo::CreateDropDown() {
    if (FList) return;
    FList = std::make_unique<TIncDropDownList>(this);
    FOptions->ApplyTo(*FList);
}

void TCustomIncListBoxCombo::DestroyDropDown() {
    // Hidden first, while the list still exists.
    HideDropDown();
    FList.reset();
}

void TCustomIncListBoxCombo::DropDown() {
    if (IsDroppedDown()) return;
    if (!FList) CreateDropDown();
    // Repeated at each opening, because a list kept from last time would otherwise show earlier
    // options and widths.
    FOptions->ApplyTo(*FList);
    // Has to precede LayoutList, which places the current row by the chosen or best index found
    // here.
    Research();
    LayoutList();
    TCustomIncCombo::DropDown();
}

void TCustomIncListBoxCombo::LayoutList() {
    // One row per item (one empty row without items), at most MaxRows shown.
    const int Fixed = FList->FixedRows();
    // With 20 items, one title row and MaxRows 8, the grid has 21 rows and shows 8 data rows. A
    // MaxRows of 0 or less is taken as 1.
    FList->SetRowCount(std::max(1, FItems.Count()) + Fixed);
    const int MaxRows = FOptions->MaxRows() > 0 ? FOptions->MaxRows() : 1;
    FList->SetRowsShown(std::min(std::max(1, FItems.Count()), MaxRows));
    FList->SetRow((FItemIndex >= 0 ? FItemIndex : FBestIndex) + Fixed);
    FList->CenterSelectedRow();
    if (FList->isVisible()) PlaceDropDown();
}

bool TCustomIncListBoxCombo::NavigationKey(int Key) {
    if (FItems.Count() == 0) return false;
    if (!IsDroppedDown()) {
        DoDropDown(dsButtonOrKey);
        return true;
    }
    const int Fixed = FList->FixedRows();
    const bool Editable = CanModify();
    // With nothing chosen yet, the first key takes the best match instead of moving away from it.
    if (FItemIndex == -1 && Editable) {
        SetItemIndex(FBestIndex);
        return true;
    }
    // When the text may not be modified, keys move just the list's row and leave the choice alone.
    const int From = Editable ? FItemIndex : FList->Row() - Fixed;
    // A page is the rows shown less one, and at least one row.
    const int Page = std::max(1, FList->RowsShown() - 1);
    int To = From;
    switch (Key) {
    case Qt::Key_Up:
        To = From - 1;
        break;
    case Qt::Key_Down:
        To = From + 1;
        break;
    case Qt::Key_PageUp:
        To = From - Page;
        break;
    case Qt::Key_PageDown:
        To = From + Page;
        break;
    default:
        return false;
    }
    // Stops at the ends without wrapping: with 8 rows shown a page is 7, so Page Up from item 3
    // gives -4, then 0.
    To = std::clamp(To, 0, FItems.Count() - 1);
    if (Editable) {
        SetItemIndex(To);
        // Needed although SetItemIndex selects too, because that returns early when the item stays
        // the same, as with Up on the first one.
        selectAll();
    } else {
        FList->SetRow(To + Fixed);
    }
    return true;
}

void TCustomIncListBoxCombo::AfterKey() {
    if (FList && FList->isVisible()) FList->CenterSelectedRow();
}

void TCustomIncListBoxCombo::MeasureColumns() {
    const QFontMetrics TitleMetrics(FOptions->EffectiveTitleFont());
    const QFontMetrics ItemMetrics(font());
    QVector<int> Widths;
    const auto Widen = [&Widths](int Col, int Width) {
        if (Widths.size() <= Col) Widths.resize(Col + 1, 0);
        // Keeps the widest text met so far in the column, plus 8 pixels of margin.
        Widths[Col] = std::max(Widths[Col], Width + 8);
    };
    if (!FOptions->TitleText().isEmpty()) {
        const QStringList Titles = TIncDropDown::SplitColumns(FOptions->TitleText());
        for (int Col = 0; Col < Titles.size(); ++Col)
            Widen(Col, TitleMetrics.horizontalAdvance(Titles[Col]));
    }
    // Just the items decide the column count. Extra titles add widths but no columns, and an empty
    // list still counts as one column.
    int Count = 1;
    for (const QString& Item : FItems.List()) {
        const QStringList Fields = TIncDropDown::SplitColumns(Item);
        Count = std::max(Count, int(Fields.size()));
        for (int Col = 0; Col < Fields.size(); ++Col)
            Widen(Col, ItemMetrics.horizontalAdvance(Fields[Col]));
    }
    FOptions->SetMeasured(Count, Widths);
}

// Sorts the inclusive range Left to Right in place, comparing whole item strings by locale and
// without regard to case.
void TCustomIncListBoxCombo::QuickSort(int Left, int Right) {
    if (Left >= Right || Right >= FItems.Count()) return;
    // Stored values belong to items by position, so sorting waits until both lists have the same
    // length. If Items is filled before Values, the change of Values that evens the lengths
    // triggers the sort through ListChanged.
    if (FUseValues && FValues.Count() != FItems.Count()) return;
    const bool SwapValues = FValues.Count() == FItems.Count();
    QCollator Collator;
    Collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Remembered by its text, because sorting changes its position.
    const QString Chosen = FItemIndex >= 0 ? FItems[FItemIndex] : QString();
    // Both lists are held in a batch, so the many exchanges do not each set off ListChanged with
    // the sort half done.
    FItems.BeginUpdate();
    FValues.BeginUpdate();
    const std::function<void(int, int)> Sort = [&](int L, int R) {
        int I = 0;
        do {
            I = L;
            int J = R;
            // A copy of the text, not a position, since the exchanges may move the pivot item
            // itself.
            const QString Pivot = FItems[(L + R) / 2];
            do {
                while (Collator.compare(FItems[I], Pivot) < 0)
                    ++I;
                while (Collator.compare(FItems[J], Pivot) > 0)
                    --J;
                if (I <= J) {
                    FItems.Exchange(I, J);
                    // Values move with their items whenever the lengths agree, even while
                    // UseValues is off.
                    if (SwapValues) FValues.Exchange(I, J);
                    ++I;
                    --J;
                }
            } while (I <= J);
            // The left part is sorted by recursion and the right part by looping with a new L. For
            // C, A, B the pivot A gives A, C, B; the left part is then done, and the loop sorts C,
            // B into B, C.
            if (L < J) Sort(L, J);
            L = I;
        } while (I < R);
    };
    Sort(Left, Right);
    // The chosen item stays chosen where sorting put it.
    if (FItemIndex >= 0) FItemIndex = int(FItems.List().indexOf(Chosen));
    // Ends after the chosen index is corrected, as the notifications released here lay out the
    // list by that index.
    FValues.EndUpdate();
    FItems.EndUpdate();
}

void TCustomIncListBoxCombo::ListChanged(bool ItemsChanged) {
    // Sorting changes the lists and so calls back into here; the guard drops those calls, which
    // would otherwise sort again without end.
    if (FInListChanged) return;
    FInListChanged = true;
    if (ItemsChanged) MeasureColumns();
    if (FOptions->Sorted()) QuickSort(0, FItems.Count() - 1);
    // Done after sorting and before LayoutList, which needs valid indexes. Just the index is
    // dropped; the text and the value stay as they are.
    if (FItemIndex >= FItems.Count()) FItemIndex = -1;
    if (FBestIndex >= FItems.Count()) FBestIndex = 0;
    if (FList) {
        LayoutList();
        FList->ApplyColumns();
        FList->update();
    }
    FInListChanged = false;
}

// ---------------------------------------------------------------------------
// TIncCombo

TIncCombo::TIncCombo(QWidget* Parent) : TCustomIncListBoxCombo(Parent) {}

TIncCombo::~TIncCombo() = default;
