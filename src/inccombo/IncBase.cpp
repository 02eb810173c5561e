/*
 * Implements a line edit that completes typed text from a list of candidates, together with its
 * drop-down grid and the grid's options. Typed, pasted and composed text goes through TypeText,
 * which sets FTypedText, has FindCandidate choose FCandidate, and then shows the completion or
 * refuses the input. The grid is a separate window that never takes the focus, so keys stay with
 * the edit and a drag begun on the button is passed on to the grid. Options are stored in
 * TDropDownOptions and pushed into the grid by ApplyTo. Grid row numbers include the title row, so
 * data rows start at FixedRows().
 */
#include "IncBase.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOption>
#include <QTimer>
#include <QWindow>
#include <qdrawutil.h>

#include <algorithm>
#include <stdexcept>

namespace {

const char* const kInvalidColWidth = "Invalid integer value for a column width.";

// Whether a character is one of the printable characters of the Windows-1252
// code page, the only ones the program's files can hold.
bool IsAnsiPrintable(QChar Ch) {
    const char16_t U = Ch.unicode();
    if ((U >= 0x20 && U <= 0x7E) || (U >= 0xA0 && U <= 0xFF)) return true;
    // These characters sit at 0x80 to 0x9F in the code page but are scattered in Unicode, so they
    // are listed one by one. The control codes U+0080 to U+009F themselves are refused.
    static constexpr char16_t Upper[] = {0x20AC, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                         0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x017D, 0x2018,
                                         0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC,
                                         0x2122, 0x0161, 0x203A, 0x0153, 0x017E, 0x0178};
    return std::find(std::begin(Upper), std::end(Upper), U) != std::end(Upper);
}

// Text as it may enter the edit: its first line, printable code-page
// characters only.
QString CleanInput(const QString& Text) {
    QString Line = Text;
    const qsizetype Break = Line.indexOf(QRegularExpression(QStringLiteral("[\r\n]")));
    // Cuts at the first break of either kind: "ab\r\ncd" gives "ab", and text that starts with a
    // break gives an empty string.
    if (Break >= 0) Line.truncate(Break);
    QString Out;
    Out.reserve(Line.size());
    for (const QChar Ch : Line)
        if (IsAnsiPrintable(Ch)) Out.append(Ch);
    return Out;
}

} // namespace

// ---------------------------------------------------------------------------
// TDropDownOptions

TDropDownOptions::TDropDownOptions(TCustomIncCombo* Owner)
    : FOwner(Owner), FColor(QApplication::palette().color(QPalette::Base)),
      FTitleColor(QApplication::palette().color(QPalette::Button)) {}

TDropDownOptions::~TDropDownOptions() = default;

// Pushes all options into the grid at once. Without an owner or before the grid exists nothing
// happens here, and the stored values wait for a later ApplyTo.
void TDropDownOptions::Changed() const {
    if (!FOwner) return;
    if (TIncDropDown* Grid = FOwner->GetDropDown()) {
        ApplyTo(*Grid);
        Grid->update();
    }
}

// The alignments do not call Changed: PlaceDropDown reads them when the list is opened, so a list
// already open stays where it is.
void TDropDownOptions::SetAlignHorizontally(TDropDownAlignH Value) {
    FAlignHorizontally = Value;
}

void TDropDownOptions::SetAlignVertically(TDropDownAlignV Value) {
    FAlignVertically = Value;
}

void TDropDownOptions::SetColLines(bool Value) {
    FColLines = Value;
    Changed();
}

void TDropDownOptions::SetRowLines(bool Value) {
    FRowLines = Value;
    Changed();
}

void TDropDownOptions::SetColor(const QColor& Value) {
    FColor = Value;
    // A colour of its own ends the inheritance; otherwise EffectiveColor would go on returning the
    // owner's colour. SetCtl3D and SetFont follow the same rule.
    FParentColor = false;
    Changed();
}

void TDropDownOptions::SetParentColor(bool Value) {
    FParentColor = Value;
    Changed();
}

void TDropDownOptions::SetCtl3D(bool Value) {
    FCtl3D = Value;
    FParentCtl3D = false;
    Changed();
}

void TDropDownOptions::SetParentCtl3D(bool Value) {
    FParentCtl3D = Value;
    Changed();
}

void TDropDownOptions::SetCursor(Qt::CursorShape Value) {
    FCursor = Value;
    Changed();
}

void TDropDownOptions::SetFont(const QFont& Value) {
    FFont = Value;
    FParentFont = false;
    Changed();
}

void TDropDownOptions::SetParentFont(bool Value) {
    FParentFont = Value;
    Changed();
}

void TDropDownOptions::SetMaxRows(int Value) {
    FMaxRows = std::max(0, Value);
    Changed();
}

void TDropDownOptions::SetThumbTracking(bool Value) {
    FThumbTracking = Value;
    Changed();
}

void TDropDownOptions::SetTitles(bool Value) {
    FTitles = Value;
    Changed();
}

void TDropDownOptions::SetTitleColor(const QColor& Value) {
    FTitleColor = Value;
    Changed();
}

void TDropDownOptions::SetTitleFont(const QFont& Value) {
    FTitleFont = Value;
    Changed();
}

void TDropDownOptions::SetWidth(int Value) {
    FWidth = Value;
    Changed();
}

// The inherited value is read from the owner at each call and not stored, so a changed palette
// shows after the next ApplyTo. Without an owner the stored colour is used.
QColor TDropDownOptions::EffectiveColor() const {
    if (FParentColor && FOwner) return FOwner->palette().color(QPalette::Base);
    return FColor;
}

QFont TDropDownOptions::EffectiveFont() const {
    if (FParentFont && FOwner) return FOwner->font();
    return FFont;
}

// Titles have no inheritance flag of their own: FParentFont decides for them and for the rows
// alike.
QFont TDropDownOptions::EffectiveTitleFont() const {
    if (FParentFont && FOwner) return FOwner->font();
    return FTitleFont;
}

bool TDropDownOptions::EffectiveCtl3D() const {
    // The owner's counterpart of a 3D border is whether the edit has a frame.
    if (FParentCtl3D && FOwner) return FOwner->hasFrame();
    return FCtl3D;
}

// Hands over the effective values, not the stored ones. The setters that affect row height or
// width lay the grid out themselves, so no Layout call is needed afterwards.
void TDropDownOptions::ApplyTo(TIncDropDown& Grid) const {
    Grid.SetGridColor(EffectiveColor());
    Grid.SetColLines(FColLines);
    Grid.SetCtl3D(EffectiveCtl3D());
    Grid.setCursor(FCursor);
    Grid.SetGridFont(EffectiveFont());
    Grid.SetRowLines(FRowLines);
    Grid.SetMaxRows(FMaxRows);
    Grid.SetThumbTracking(FThumbTracking);
    Grid.SetTitles(FTitles);
    Grid.SetTitleColor(FTitleColor);
    Grid.SetTitleFont(EffectiveTitleFont());
    Grid.SetWidthOption(FWidth);
}

// ---------------------------------------------------------------------------
// TIncDropDown

TIncDropDown::TIncDropDown(TCustomIncCombo* Combo)
    : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus), FCombo(Combo),
      FScrollBar(new QScrollBar(Qt::Vertical, this)), FScrollTimer(new QTimer(this)),
      FColor(QApplication::palette().color(QPalette::Base)),
      FTitleColor(QApplication::palette().color(QPalette::Button)) {
    // Showing the list must not activate its window, and neither the grid nor its scroll bar may
    // take the focus: the edit has to keep it, since losing it closes the list.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    FScrollBar->setFocusPolicy(Qt::NoFocus);
    FScrollBar->hide();
    FScrollBar->setTracking(FThumbTracking);
    connect(FScrollBar, &QScrollBar::valueChanged, this, &TIncDropDown::ScrollBarMoved);
    connect(FScrollTimer, &QTimer::timeout, this, &TIncDropDown::ScrollTimerTick);
    // Starts with one column of 64 pixels. FBaseColWidths holds the widths asked for and
    // FColWidths the ones drawn; both must have the same number of entries.
    FColWidths = {64};
    FBaseColWidths = FColWidths;
}

TIncDropDown::~TIncDropDown() = default;

void TIncDropDown::SetColLines(bool Value) {
    FColLines = Value;
    update();
}

void TIncDropDown::SetRowLines(bool Value) {
    if (FRowLines == Value) return;
    FRowLines = Value;
    LayoutRows();
}

// Switching the title shifts all row numbers by one so that the same data row stays selected. With
// 10 rows, top row 0 and row 3, turning titles on gives 11 rows, top row 1 and row 4.
void TIncDropDown::SetTitles(bool Value) {
    if (FTitles == Value) return;
    FTitles = Value;
    // The title row is the first row of the grid when it is there.
    const int Delta = Value ? 1 : -1;
    // FTitles is already changed here, so FixedRows() gives the new number of title rows. At least
    // one data row is kept.
    FRowCount = std::max(FixedRows() + 1, FRowCount + Delta);
    FTopRow = std::max(FixedRows(), FTopRow + Delta);
    FRow = std::max(FixedRows(), FRow + Delta);
    LayoutRows();
}

void TIncDropDown::SetThumbTracking(bool Value) {
    FThumbTracking = Value;
    FScrollBar->setTracking(Value);
}

void TIncDropDown::SetMaxRows(int Value) {
    FMaxRows = std::max(0, Value);
}

void TIncDropDown::SetGridColor(const QColor& Value) {
    FColor = Value;
    update();
}

void TIncDropDown::SetCtl3D(bool Value) {
    FCtl3D = Value;
    update();
}

void TIncDropDown::SetTitleColor(const QColor& Value) {
    FTitleColor = Value;
    update();
}

void TIncDropDown::SetTitleFont(const QFont& Value) {
    FTitleFont = Value;
    LayoutRows();
}

void TIncDropDown::SetGridFont(const QFont& Value) {
    setFont(Value);
    LayoutRows();
}

void TIncDropDown::SetWidthOption(int Value) {
    FWidthOption = Value;
    LayoutWidth();
}

void TIncDropDown::SetTitleText(const QString& Value) {
    FTitleText = Value;
    update();
}

// A tab anywhere in the text makes tab the only separator, so semicolons then belong to the
// columns: "a;b\tc" gives "a;b" and "c". Text with neither separator is one column.
QStringList TIncDropDown::SplitColumns(const QString& Text) {
    return Text.split(Text.contains(QLatin1Char('\t')) ? QLatin1Char('\t') : QLatin1Char(';'));
}

// Throws std::invalid_argument for an entry that is not a whole number or is negative. Blank
// entries pass, so "80;;120" is valid, and so is a width of 0.
void TIncDropDown::CheckColWidths(const QString& Value) {
    if (Value.isEmpty()) return;
    for (const QString& Entry : SplitColumns(Value)) {
        const QString Trimmed = Entry.trimmed();
        if (Trimmed.isEmpty()) continue;
        bool Ok = false;
        const int N = Trimmed.toInt(&Ok);
        if (!Ok || N < 0) throw std::invalid_argument(kInvalidColWidth);
    }
}

void TIncDropDown::SetColWidths(const QString& Value) {
    // The check comes before the assignment, so a bad text throws and leaves the earlier widths in
    // force.
    CheckColWidths(Value);
    FColWidthsText = Value;
    ApplyColWidths();
    Layout();
}

// Writes the widths into FBaseColWidths only; a layout must follow before they are drawn. A blank
// entry keeps the width the column had, and entries beyond the last column are ignored. The
// numbers were checked when the text was set.
void TIncDropDown::ApplyColWidths() {
    if (FColWidthsText.isEmpty()) return;
    const QStringList Entries = SplitColumns(FColWidthsText);
    for (int Col = 0; Col < ColCount() && Col < Entries.size(); ++Col) {
        const QString Trimmed = Entries[Col].trimmed();
        if (!Trimmed.isEmpty()) FBaseColWidths[Col] = Trimmed.toInt();
    }
}

void TIncDropDown::SetColCount(int Value) {
    Value = std::max(1, Value);
    // Columns that remain keep their widths and new ones start at 64. There is always at least one
    // column.
    FBaseColWidths.resize(Value, 64);
    FColWidths = FBaseColWidths;
    LayoutWidth();
}

void TIncDropDown::SetColWidth(int Col, int Width) {
    if (Col < 0 || Col >= ColCount()) return;
    FBaseColWidths[Col] = std::max(0, Width);
    LayoutWidth();
}

// An empty list still counts one data row. The selected row is brought into range before the top
// row, and the width is laid out again because the scroll bar may now be needed or not.
void TIncDropDown::SetRowCount(int Value) {
    FRowCount = std::max(FixedRows() + 1, Value);
    FRow = std::clamp(FRow, FixedRows(), FRowCount - 1);
    SetTopRow(FTopRow);
    LayoutWidth();
}

void TIncDropDown::SetTopRow(int Value) {
    // The last allowed top row fills the view to its end: 21 rows with 8 shown give 13, so rows 13
    // to 20 are seen. A list shorter than the view stays at its first data row.
    const int Last = std::max(FixedRows(), FRowCount - FRowsShown);
    FTopRow = std::clamp(Value, FixedRows(), Last);
    UpdateScrollBar();
    update();
}

// Selects a row, held within the data rows, and scrolls only as far as needed to show it. With top
// row 1 and 8 rows shown, choosing row 10 moves the top to 3, so row 10 is the last one seen.
void TIncDropDown::SetRow(int Value) {
    FRow = std::clamp(Value, FixedRows(), std::max(FixedRows(), FRowCount - 1));
    if (FRow < FTopRow)
        SetTopRow(FRow);
    else if (FRow >= FTopRow + FRowsShown)
        SetTopRow(FRow - FRowsShown + 1);
    update();
}

void TIncDropDown::SetRowsShown(int Value) {
    FRowsShown = std::max(1, Value);
    LayoutRows();
    // With more rows shown the old top row may leave blank space at the end, so it is clamped
    // again.
    SetTopRow(FTopRow);
}

// The height of the cell alone. The one pixel between rows is not included, so code that steps
// from row to row uses RowHeight() + 1.
int TIncDropDown::RowHeight() const {
    return QFontMetrics(font()).height() + 3 + (FRowLines ? 1 : 0);
}

int TIncDropDown::TitleRowHeight() const {
    return QFontMetrics(FTitleFont).height() + 4;
}

// Only data rows are counted: 9 rows including a title fit when 8 are shown.
bool TIncDropDown::AllRowsFit() const {
    return FRowCount - FixedRows() <= FRowsShown;
}

// Top of the first shown data row: the 2-pixel border, then the title row and its line if there is
// one.
int TIncDropDown::DataTop() const {
    return 2 + (FTitles ? TitleRowHeight() + 1 : 0);
}

QRect TIncDropDown::ClientRect() const {
    QRect R = rect().adjusted(2, 2, -2, -2);
    if (FScrollBar->isVisible()) R.setRight(R.right() - FScrollBar->width());
    return R;
}

// Cells are placed after the 2-pixel border with one pixel between neighbours for the grid line:
// after a first column of 64 pixels the second starts at 2 + 64 + 1 = 67. Data rows are placed
// relative to FTopRow, so a row scrolled out of view gets a rectangle outside the visible part.
QRect TIncDropDown::CellRect(int Col, int Row) const {
    int X = 2;
    for (int C = 0; C < Col && C < ColCount(); ++C)
        X += FColWidths[C] + 1;
    const int W = ColWidth(Col);
    if (Row < FixedRows()) return QRect(X, 2, W, TitleRowHeight());
    const int Y = DataTop() + (Row - FTopRow) * (RowHeight() + 1);
    return QRect(X, Y, W, RowHeight());
}

// Returns -1 where there is no row. On the title it returns 0, so callers compare the result with
// FixedRows() to accept data rows only. The line below a row counts as part of that row.
int TIncDropDown::RowAt(int Y) const {
    if (FTitles && Y >= 2 && Y < 2 + TitleRowHeight()) return 0;
    if (Y < DataTop()) return -1;
    const int K = (Y - DataTop()) / (RowHeight() + 1);
    const int Row = FTopRow + K;
    if (K >= FRowsShown || Row >= FRowCount) return -1;
    return Row;
}

void TIncDropDown::LayoutRows() {
    // The 4 added pixels are the top and bottom border. A row height of 17 with 8 rows gives 8 *
    // 18 + 4 = 148, before any title row.
    int H = FRowsShown * (RowHeight() + 1) + 4;
    if (FTitles) H += TitleRowHeight() + 1;
    resize(width(), H);
    LayoutWidth();
}

// Sets the grid's width, the drawn column widths and the scroll bar together. A width option of 0
// means the natural width but at least the combo's DropDownWidth, -1 means exactly the combo's
// width, and another value is taken as pixels.
void TIncDropDown::LayoutWidth() {
    const bool Scrolls = !AllRowsFit();
    const int ScrollWidth = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    int Natural = 4;
    for (int W : FBaseColWidths)
        Natural += W + 1;
    if (Scrolls) Natural += ScrollWidth + 2;
    int W = Natural;
    if (FWidthOption == 0)
        W = std::max(Natural, FCombo ? FCombo->DropDownWidth() : 0);
    else if (FWidthOption == -1)
        W = FCombo ? FCombo->width() : Natural;
    else
        W = FWidthOption;

    // The last column takes up whatever the others leave of the client width.
    FColWidths = FBaseColWidths;
    const int ClientWidth = W - 4 - (Scrolls ? ScrollWidth : 0);
    int Others = 0;
    for (int C = 0; C + 1 < ColCount(); ++C)
        Others += FColWidths[C] + 1;
    if (!FColWidths.isEmpty()) FColWidths.last() = std::max(0, ClientWidth - Others - 1);

    // The flag keeps ScrollBarMoved from treating the program's own changes to the bar as the
    // user's.
    FUpdatingScrollBar = true;
    FScrollBar->setVisible(Scrolls);
    FUpdatingScrollBar = false;
    resize(W, height());
    FScrollBar->setGeometry(W - 2 - ScrollWidth, 2, ScrollWidth, std::max(0, height() - 4));
    UpdateScrollBar();
    update();
}

void TIncDropDown::Layout() {
    LayoutRows();
}

// Brings the bar in line with FTopRow. Its value 0 stands for the first data row, so with a title
// row and top row 5 the position is 4.
void TIncDropDown::UpdateScrollBar() {
    const int Max = std::max(0, FRowCount - FixedRows() - FRowsShown);
    const int Pos = FTopRow - FixedRows();
    // Nothing is touched when all values already agree; paintEvent calls this each time, and
    // needless changes could ask for further painting.
    if (FScrollBar->maximum() == Max && FScrollBar->pageStep() == FRowsShown && FScrollBar->value() == Pos &&
        FScrollBar->minimum() == 0)
        return;
    // setRange can clamp the old value and emit valueChanged before the new position is set;
    // without the flag that would come back through SetTopRow.
    FUpdatingScrollBar = true;
    FScrollBar->setRange(0, Max);
    FScrollBar->setPageStep(FRowsShown);
    FScrollBar->setSingleStep(1);
    FScrollBar->setValue(Pos);
    FUpdatingScrollBar = false;
}

void TIncDropDown::ScrollBarMoved(int Value) {
    if (FUpdatingScrollBar) return;
    SetTopRow(FixedRows() + std::max(0, Value));
}

// Puts the selected row near the middle: with 8 rows shown and row 20 selected the top row is 20 -
// 3 = 17. Near the end the top moves back until the view is full, so with 22 rows it becomes 14.
void TIncDropDown::CenterSelectedRow() {
    int Top = FRow - (FRowsShown - 1) / 2;
    if (Top < FixedRows()) Top = FixedRows();
    while (Top > FixedRows() && FRowCount - Top < FRowsShown)
        --Top;
    SetTopRow(Top);
}

// Milliseconds between scroll steps, shorter the farther the mouse is outside: 250 up to 3 pixels,
// 250 - 15 * 7 = 145 at 10 pixels, and 0 from 20 pixels on.
int TIncDropDown::ScrollInterval(int Distance) {
    if (Distance <= 3) return 250;
    return std::max(0, 250 - 15 * (Distance - 3));
}

int TIncDropDown::ScrollTimerInterval() const {
    return FScrollTimer->interval();
}

bool TIncDropDown::ScrollTimerActive() const {
    return FScrollTimer->isActive();
}

void TIncDropDown::StartScrollTimer(int Interval) {
    FScrollTimer->start(Interval);
}

void TIncDropDown::StopScrollTimer() {
    FScrollTimer->stop();
}

// Pixels above or below the grid, starting at 1: in a grid 100 high both y = -1 and y = 100 give
// 1, and a point inside gives 0.
int TIncDropDown::DistanceOutside() const {
    if (FLastMouseY < 0) return -FLastMouseY;
    if (FLastMouseY >= height()) return FLastMouseY - height() + 1;
    return 0;
}

// Also called by the combo when a drag from its button reaches the grid. The second press of a
// double click is ignored, so it starts no new selection.
void TIncDropDown::MouseDown(Qt::MouseButton Button, const QPoint& Pos, bool DoubleClick) {
    if (DoubleClick || Button != Qt::LeftButton) return;
    FLastMouseY = Pos.y();
    const int Row = RowAt(Pos.y());
    // The -1 of RowAt and a hit on the title both fail this test and leave the selection alone.
    if (Row >= FixedRows()) SetRow(Row);
    FSelecting = true;
}

void TIncDropDown::MouseMove(const QPoint& Pos) {
    FLastMouseY = Pos.y();
    if (!FSelecting) return;
    // Only the height counts, so the row follows the mouse beside the grid too.
    const int Row = RowAt(Pos.y());
    if (Row >= FixedRows()) SetRow(Row);
}

// Follows the mouse to the point of release first, so the row under it is the one chosen.
// FSelecting is cleared before ButtonReleased, which gets the old state as its argument, and the
// list is closed last.
void TIncDropDown::MouseUp(Qt::MouseButton Button, const QPoint& Pos) {
    if (Button != Qt::LeftButton) return;
    MouseMove(Pos);
    StopScrollTimer();
    const bool WasSelecting = FSelecting;
    FSelecting = false;
    ButtonReleased(WasSelecting);
    if (FCombo) FCombo->CloseUp();
}

// Moves the selection one row per tick while the mouse is held above or below the rows, and sets
// the next interval from the distance. A tick without a drag stops the timer.
void TIncDropDown::ScrollTimerTick() {
    if (!FSelecting) {
        StopScrollTimer();
        return;
    }
    FScrollTimer->setInterval(ScrollInterval(DistanceOutside()));
    const int RowsBottom = DataTop() + FRowsShown * (RowHeight() + 1);
    if (FLastMouseY < DataTop())
        SetRow(std::max(FixedRows(), FRow - 1));
    else if (FLastMouseY >= RowsBottom)
        SetRow(std::min(FRowCount - 1, FRow + 1));
}

// Fills the cell with the background and draws no text.
void TIncDropDown::DrawCell(QPainter& Painter, int /*Col*/, int /*Row*/, const QRect& Rect) {
    Painter.fillRect(Rect, FColor);
}

void TIncDropDown::AfterPaint(QPainter& /*Painter*/) {}

void TIncDropDown::DrawFocusRow(QPainter& Painter, int Row) {
    if (Row < FixedRows() || ColCount() == 0) return;
    const QRect First = CellRect(0, Row);
    const QRect Last = CellRect(ColCount() - 1, Row);
    QStyleOptionFocusRect Option;
    Option.initFrom(this);
    // One frame runs from the first to the last column and includes the lines between them.
    Option.rect = QRect(First.topLeft(), Last.bottomRight());
    Option.backgroundColor = FColor;
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &Option, &Painter, this);
}

// Fills the rectangle with the painter's current brush and writes one line of text at an offset
// into it. The clip is only narrowed, and save and restore keep it from reaching the next cell. An
// offset beyond the rectangle leaves no room and draws no text.
void TIncDropDown::WriteText(QPainter& Painter, const QRect& Rect, int DX, int DY, const QString& Text) {
    Painter.save();
    Painter.setClipRect(Rect, Qt::IntersectClip);
    Painter.fillRect(Rect, Painter.brush());
    const QRect TextRect(Rect.left() + DX, Rect.top() + DY, std::max(0, Rect.width() - DX),
                         std::max(0, Rect.height() - DY));
    Painter.drawText(TextRect, int(Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | Qt::TextExpandTabs),
                     Text);
    Painter.restore();
}

// Draws the border, then the cells and their lines, and leaves AfterPaint for last so that it can
// draw over the finished rows.
void TIncDropDown::paintEvent(QPaintEvent* /*Event*/) {
    UpdateScrollBar();
    QPainter Painter(this);
    if (FCtl3D) {
        qDrawShadePanel(&Painter, rect(), palette(), true, 2);
    } else {
        Painter.fillRect(rect(), FColor);
        Painter.setPen(palette().color(QPalette::WindowText));
        // With a one-pixel pen drawRect reaches one pixel past the given width and height, hence
        // the smaller rectangle.
        Painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
    const QRect Client = ClientRect();
    Painter.fillRect(Client, FColor);
    Painter.setClipRect(Client);

    // The title rows are listed first and do not depend on FTopRow, so they stay in place while
    // the data rows scroll.
    QVector<int> Rows;
    for (int Row = 0; Row < FixedRows(); ++Row)
        Rows.append(Row);
    for (int Row = FTopRow; Row < FTopRow + FRowsShown && Row < FRowCount; ++Row)
        Rows.append(Row);

    const QColor LineColor = palette().color(QPalette::Mid);
    for (int Row : Rows) {
        for (int Col = 0; Col < ColCount(); ++Col) {
            // Whatever DrawCell does to pen, brush or clip is undone before the next cell and the
            // grid lines.
            Painter.save();
            DrawCell(Painter, Col, Row, CellRect(Col, Row));
            Painter.restore();
        }
        const QRect First = CellRect(0, Row);
        const QRect Last = CellRect(ColCount() - 1, Row);
        // A title row is lined in both directions even when the row and column lines are switched
        // off. The lines lie in the spare pixel that CellRect leaves beside and below each cell.
        if (Row < FixedRows() || FRowLines) {
            Painter.setPen(LineColor);
            Painter.drawLine(First.left(), First.bottom() + 1, Last.right() + 1, First.bottom() + 1);
        }
        if (Row < FixedRows() || FColLines) {
            Painter.setPen(LineColor);
            for (int Col = 0; Col + 1 < ColCount(); ++Col) {
                const QRect Cell = CellRect(Col, Row);
                Painter.drawLine(Cell.right() + 1, Cell.top(), Cell.right() + 1, Cell.bottom() + 1);
            }
        }
    }
    AfterPaint(Painter);
}

void TIncDropDown::mousePressEvent(QMouseEvent* Event) {
    MouseDown(Event->button(), Event->position().toPoint(), false);
    Event->accept();
}

void TIncDropDown::mouseDoubleClickEvent(QMouseEvent* Event) {
    MouseDown(Event->button(), Event->position().toPoint(), true);
    Event->accept();
}

void TIncDropDown::mouseMoveEvent(QMouseEvent* Event) {
    MouseMove(Event->position().toPoint());
    Event->accept();
}

void TIncDropDown::mouseReleaseEvent(QMouseEvent* Event) {
    MouseUp(Event->button(), Event->position().toPoint());
    Event->accept();
}

void TIncDropDown::wheelEvent(QWheelEvent* Event) {
    // The bar turns the wheel movement into a new value, which comes back through ScrollBarMoved;
    // when all rows fit the wheel does nothing.
    if (FScrollBar->isVisible()) QCoreApplication::sendEvent(FScrollBar, Event);
    Event->accept();
}

// Hiding ends a drag in progress, since its release may not reach a hidden grid.
void TIncDropDown::hideEvent(QHideEvent* Event) {
    StopScrollTimer();
    FSelecting = false;
    QWidget::hideEvent(Event);
}

void TIncDropDown::resizeEvent(QResizeEvent* Event) {
    QWidget::resizeEvent(Event);
    const int ScrollWidth = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    // Repeats the placement made in LayoutWidth, so the bar also follows a resize that did not
    // come from there.
    FScrollBar->setGeometry(width() - 2 - ScrollWidth, 2, ScrollWidth, std::max(0, height() - 4));
}

// ---------------------------------------------------------------------------
// TCustomIncCombo

TCustomIncCombo::TCustomIncCombo(QWidget* Parent)
    : QLineEdit(Parent), FButtonWidth(style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this)) {
    // Text only enters through the search: no dropping, no dragging out.
    setAcceptDrops(false);
    setDragEnabled(false);
    // Moves must arrive with no button pressed too, so that the cursor can change over the
    // drop-down button.
    setMouseTracking(true);
    UpdateTextMargins();
}

TCustomIncCombo::~TCustomIncCombo() {
    WatchOutsideClicks(false);
}

// The flag is kept here as well because the key, paste and menu paths ask CanModify and then set
// the text by program, which the edit's own read-only state does not stop.
void TCustomIncCombo::SetReadOnly(bool Value) {
    FReadOnly = Value;
    QLineEdit::setReadOnly(Value);
}

void TCustomIncCombo::SetShowComboButton(TShowComboButton Value) {
    FShowComboButton = Value;
    UpdateTextMargins();
    update();
}

void TCustomIncCombo::SetCharCase(TEditCharCase Value) {
    FCharCase = Value;
    // Text already present is converted too. Going back to ecNormal changes nothing, as the
    // earlier case is not kept.
    if (Value != ecNormal) SetEditText(text());
}

QString TCustomIncCombo::ApplyCharCase(const QString& Value) const {
    switch (FCharCase) {
    case ecUpperCase:
        return Value.toUpper();
    case ecLowerCase:
        return Value.toLower();
    case ecNormal:
        break;
    }
    return Value;
}

// Replaces the text without searching or reporting; callers do both as they need. The caret goes
// to the end and the selection is lost, so a caller that wants them elsewhere must set them
// afterwards.
void TCustomIncCombo::SetEditText(const QString& Value) {
    QLineEdit::setText(ApplyCharCase(Value));
}

bool TCustomIncCombo::IsButtonShown() const {
    switch (FShowComboButton) {
    case scNever:
        return false;
    case scAlways:
        return true;
    case scFocused:
        return hasFocus();
    }
    return true;
}

// The button lies inside the frame at the right edge. With a width of 200, a frame of 2 and a
// button of 17 the inner right edge is 197, and the button covers 181 to 197.
QRect TCustomIncCombo::ButtonRect() const {
    const int Frame = hasFrame() ? style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this) : 0;
    const QRect Client = rect().adjusted(Frame, Frame, -Frame, -Frame);
    return QRect(Client.right() - FButtonWidth + 1, Client.top(), FButtonWidth, Client.height());
}

bool TCustomIncCombo::IsDroppedDown() const {
    const TIncDropDown* Grid = GetDropDown();
    return Grid && Grid->isVisible();
}

int TCustomIncCombo::DropDownWidth() const {
    return width();
}

// Keeps the text from running under the button. It must be called whenever the button may appear
// or vanish, which for scFocused includes each change of focus.
void TCustomIncCombo::UpdateTextMargins() {
    setTextMargins(0, 0, IsButtonShown() ? FButtonWidth : 0, 0);
}

bool TCustomIncCombo::CanModify() const {
    return !FReadOnly;
}

// Number of leading characters two texts share. Without case sensitivity the characters are
// compared one by one in upper case.
int TCustomIncCombo::CommonLength(const QString& A, const QString& B, Qt::CaseSensitivity Sensitivity) {
    const qsizetype N = std::min(A.size(), B.size());
    qsizetype I = 0;
    if (Sensitivity == Qt::CaseInsensitive) {
        while (I < N && A[I].toUpper() == B[I].toUpper())
            ++I;
    } else {
        while (I < N && A[I] == B[I])
            ++I;
    }
    return int(I);
}

// Whether the whole typed text begins the candidate, or with Exact equals it. Ignoring case, "par"
// matches "Paris" but not exactly, since 3 of 5 characters agree. Empty typed text matches
// nothing.
bool TCustomIncCombo::MatchText(const QString& Typed, const QString& Candidate, bool Exact,
                                Qt::CaseSensitivity Sensitivity) {
    const int Common = CommonLength(Typed, Candidate, Sensitivity);
    if (Common == 0 || Common != Typed.size()) return false;
    return !Exact || Candidate.size() == Common;
}

// Shows the candidate with the untyped rest selected and the caret before it, so the next key
// replaces that rest. For "par" and "Paris" the selection runs from 5 back to 3 and "is" is
// marked. Returns false and leaves the edit alone when nothing matches.
bool TCustomIncCombo::CompleteText(int SelStart) {
    if (!MatchText(FTypedText, FCandidate, false)) return false;
    SetEditText(FCandidate);
    SetSelection(int(text().size()), SelStart);
    return true;
}

void TCustomIncCombo::SetSelection(int Start, int End) {
    // A negative length selects backwards: the caret ends at End.
    setSelection(Start, End - Start);
}

// Remembers the text at entry: Esc and undo return to it, and ClearAllowed depends on it.
void TCustomIncCombo::BeginEditing() {
    FModified = false;
    FEntryText = text();
    FTypedText = text();
    FCandidate.clear();
    FFound = true;
}

// Looks up FTypedText, which the caller has set, and shows the outcome. SelStart is where the
// caret belongs after the typed part, and Before is the text to fall back to. Only csIncSearchEdit
// keeps text that no candidate matches.
void TCustomIncCombo::SearchText(int SelStart, const QString& Before) {
    FindCandidate();
    // The list is opened before the text is completed; DoDropDown creates the grid if there is
    // none yet.
    if (FAutoDropDown == adChanged) DoDropDown(dsTyping);
    FFound = CompleteText(SelStart);
    if (FFound) {
        SyncSelection();
    } else if (FStyle == csIncSearchEdit) {
        SetEditText(FTypedText);
        // SetEditText moved the caret to the end, so it is put back behind the typed characters
        // once the selection in the list is settled.
        SyncSelection();
        setCursorPosition(std::min(SelStart, int(text().size())));
    } else {
        // Refused: the edit keeps its earlier text and selection, and the
        // choice is taken again from that text.
        FFound = true;
        FTypedText = Before;
        FindCandidate();
    }
}

// Reports a change once: a repeated call with the same text does nothing, so paths that may or may
// not have changed the text can all end here.
void TCustomIncCombo::NotifyChange() {
    if (text() == FLastText) return;
    FLastText = text();
    if (OnChange) OnChange(this);
}

void TCustomIncCombo::Research() {
    UpdateSearch(false);
}

// Searches for the text as it stands and wants a full match. With csIncSearch a text that is no
// candidate is replaced by the one found, unless Exact is set, there is no candidate, or the text
// is empty and may be so. The replacement is selected as a whole.
void TCustomIncCombo::UpdateSearch(bool Exact) {
    FTypedText = text();
    FindCandidate();
    FFound = MatchText(FTypedText, FCandidate, true);
    if (FStyle != csIncSearch || FFound || FCandidate.isEmpty()) return;
    if (FTypedText.isEmpty() && (FCanBeBlank || FEntryText.isEmpty())) return;
    if (!Exact) {
        SetEditText(FCandidate);
        selectAll();
        // The choice follows the text now shown.
        FTypedText = text();
        FindCandidate();
        FFound = true;
    }
}

void TCustomIncCombo::DropDown() {
    TIncDropDown* Grid = GetDropDown();
    if (!Grid || Grid->isVisible()) return;
    // The layout comes first because placing the list needs its final height and width.
    Grid->Layout();
    PlaceDropDown();
    // winId forces the native window into being; without it windowHandle would still be null
    // before the first show and the list could not be tied to the combo's window.
    Grid->winId();
    if (QWindow* Handle = Grid->windowHandle()) Handle->setTransientParent(window()->windowHandle());
    Grid->show();
    WatchOutsideClicks(true);
}

// Chooses the side of the edit by preference and room. The list stays below if that is wanted and
// fits, and goes above if it does not fit. If the top is wanted, it goes below only when there is
// room there and none above.
void TCustomIncCombo::PlaceDropDown() {
    TIncDropDown* Grid = GetDropDown();
    if (!Grid) return;
    const QScreen* Screen = screen();
    const QRect Area = Screen ? Screen->availableGeometry() : QRect();
    const QPoint Below = mapToGlobal(QPoint(0, height()));
    const QPoint Top = mapToGlobal(QPoint(0, 0));
    const TDropDownOptions* Options = GetDropDownOptions();
    const bool WantBelow = !Options || Options->AlignVertically() == daBottom;
    // QRect::bottom is the last pixel inside, hence the + 1. On a screen area from 0 to 1079 a
    // list of 200 below y = 900 would end at 1100, beyond 1080, and so opens above. An empty area
    // means that no limit is known.
    const bool FitsBelow = Area.isNull() || Below.y() + Grid->height() <= Area.bottom() + 1;
    const bool FitsAbove = Area.isNull() || Top.y() - Grid->height() >= Area.top();
    int Y = Below.y();
    if (!(WantBelow && FitsBelow) && (FitsAbove || !FitsBelow)) Y = Top.y() - Grid->height();
    int X = Below.x();
    if (Options && Options->AlignHorizontally() == daRight) {
        const int Right = mapToGlobal(QPoint(width(), 0)).x();
        // Right alignment is given up when the list would stick out at the left edge of the
        // screen.
        if (Area.isNull() || Right - Grid->width() >= Area.left()) X = Right - Grid->width();
    }
    Grid->move(X, Y);
}

// Hides the list without calling OnCloseUp and also ends a drag being passed to it; CloseUp is the
// way that reports.
void TCustomIncCombo::HideDropDown() {
    TIncDropDown* Grid = GetDropDown();
    FPassingDrag = false;
    if (Grid && Grid->isVisible()) Grid->hide();
    WatchOutsideClicks(false);
}

void TCustomIncCombo::DoDropDown(int State) {
    if (!GetDropDown()) CreateDropDown();
    // The handler runs before the list is laid out and shown, so it can still change the contents.
    // It is not called for a list that is already open.
    if (!IsDroppedDown() && OnDropDown) OnDropDown(this, State);
    DropDown();
}

void TCustomIncCombo::CloseUp() {
    if (!IsDroppedDown()) return;
    // Reported while the list is still visible.
    if (OnCloseUp) OnCloseUp(this);
    HideDropDown();
}

// Returns to the text at entry and selects it. It does not report the change; its callers follow
// it with NotifyChange.
void TCustomIncCombo::RevertText() {
    SetEditText(FEntryText);
    FModified = false;
    selectAll();
}

bool TCustomIncCombo::NavigationKey(int /*Key*/) {
    return false;
}

// The list does not close by itself on a click elsewhere, so all events of the application are
// watched while it is open. FWatching keeps the filter from being installed twice, and qApp can
// already be gone when the combo is destroyed late.
void TCustomIncCombo::WatchOutsideClicks(bool On) {
    if (On == FWatching || !qApp) return;
    FWatching = On;
    if (On)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
}

bool TCustomIncCombo::eventFilter(QObject* Watched, QEvent* Event) {
    if (FWatching && IsDroppedDown()) {
        switch (Event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::NonClientAreaMouseButtonPress: {
            // A press anywhere but on this control or its list closes the list.
            auto* Target = qobject_cast<QWidget*>(Watched);
            TIncDropDown* Grid = GetDropDown();
            if (Target && Target != this && Target != Grid && !(Grid && Grid->isAncestorOf(Target)))
                CloseUp();
            break;
        }
        case QEvent::Move:
        case QEvent::Resize:
            // The list is a window of its own and would stay behind when the combo's window moves
            // or changes size.
            if (Watched == window()) CloseUp();
            break;
        default:
            break;
        }
    }
    return QLineEdit::eventFilter(Watched, Event);
}

// Whether the field may become empty: either blanks are allowed, or it was already blank at entry.
bool TCustomIncCombo::ClearAllowed() const {
    return FCanBeBlank || FEntryText.isEmpty();
}

// Empty text does not count as wholly selected.
bool TCustomIncCombo::WholeTextSelected() const {
    return !text().isEmpty() && selectedText().size() == text().size();
}

// The common way in for keys, paste and composed text. The characters replace the selection or go
// in at the caret. With "Pa" typed and "ris" selected, "n" searches for "Pan"; with free text, "X"
// between "ab" and "cd" gives "abXcd".
void TCustomIncCombo::TypeText(const QString& Chars) {
    if (!CanModify() || Chars.isEmpty()) return;
    const QString Before = text();
    const int SelStart = hasSelectedText() ? selectionStart() : cursorPosition();
    const int SelLength = int(selectedText().size());
    QString Typed = Before.left(SelStart) + Chars;
    // Without free text the part after the caret always goes: the rest is
    // completed from the candidate.
    if (FStyle == csIncSearchEdit) Typed += Before.mid(SelStart + SelLength);
    Typed = ApplyCharCase(Typed);
    // Input that would make the text too long is refused as a whole; the edit would otherwise cut
    // it off.
    if (Typed.size() > maxLength()) return;
    FTypedText = Typed;
    SearchText(SelStart + int(Chars.size()), Before);
    NotifyChange();
}

// Takes characters out of free text, searches for what is left and puts the caret where they
// stood. text() returns a copy, so the edit changes only through SetEditText.
void TCustomIncCombo::RemoveText(int Start, int Length) {
    const QString Typed = ApplyCharCase(text().remove(Start, Length));
    FTypedText = Typed;
    SetEditText(Typed);
    UpdateSearch(false);
    SyncSelection();
    setCursorPosition(std::min(Start, int(text().size())));
    NotifyChange();
}

void TCustomIncCombo::TypeBackspace() {
    if (!CanModify()) return;
    const QString Before = text();
    int SelStart = hasSelectedText() ? selectionStart() : cursorPosition();
    const int SelLength = int(selectedText().size());
    if (SelStart > 0) {
        // Free text loses the selection or the character before the caret, as in an ordinary edit.
        if (FStyle == csIncSearchEdit) {
            if (SelLength == 0)
                RemoveText(SelStart - 1, 1);
            else
                RemoveText(SelStart, SelLength);
            return;
        }
        // Otherwise the typed part gets one character shorter and is completed anew, since
        // deleting the selected completion alone would only bring it back. With "Paris" and the
        // caret at 3 the search is for "Pa".
        --SelStart;
        FTypedText = ApplyCharCase(Before.left(SelStart));
        SearchText(SelStart, Before);
        NotifyChange();
        return;
    }
    if (SelLength == 0) return;
    // With a selection that starts at 0 there is no character before it: all of the text goes only
    // if it may be blank, and a part only from free text.
    if (WholeTextSelected()) {
        if (ClearAllowed()) ClearWholeText();
    } else if (FStyle == csIncSearchEdit) {
        RemoveText(0, SelLength);
    }
}

void TCustomIncCombo::ClearWholeText() {
    SetEditText(QString());
    FTypedText.clear();
    // The exact search keeps a candidate from being put in place of the text just cleared.
    UpdateSearch(true);
    SyncSelection();
    NotifyChange();
}

void TCustomIncCombo::DeleteSelection() {
    if (!CanModify()) return;
    // Where only candidates may stand, removing a part would leave a text that is none, so it is
    // everything or nothing.
    if (FStyle == csIncSearch) {
        if (ClearAllowed() && WholeTextSelected()) ClearWholeText();
        return;
    }
    if (hasSelectedText()) {
        if (WholeTextSelected() && ClearAllowed())
            ClearWholeText();
        else
            RemoveText(selectionStart(), int(selectedText().size()));
    } else if (cursorPosition() < text().size()) {
        RemoveText(cursorPosition(), 1);
    }
}

void TCustomIncCombo::CutText() {
    if (!CanModify() || !hasSelectedText()) return;
    // The same condition as in DeleteSelection, tested first so that nothing reaches the clipboard
    // when the text could not be removed.
    if (FStyle == csIncSearch && !(ClearAllowed() && WholeTextSelected())) return;
    // Copying must come first, as the deletion takes the selection away.
    copy();
    DeleteSelection();
}

void TCustomIncCombo::PasteText() {
    if (!CanModify()) return;
    const QClipboard* Clipboard = QGuiApplication::clipboard();
    if (!Clipboard) return;
    TypeText(CleanInput(Clipboard->text()));
}

// Takes over text the edit changed by itself: it is searched and reported, and the caret is
// restored within the length of what is now shown.
void TCustomIncCombo::AcceptEditChange() {
    const int Caret = cursorPosition();
    UpdateSearch(false);
    SyncSelection();
    setCursorPosition(std::min(Caret, int(text().size())));
    NotifyChange();
}

void TCustomIncCombo::keyPressEvent(QKeyEvent* Event) {
    const int Key = Event->key();
    // The keypad flag is dropped so that keys of the number pad pass the modifier tests below like
    // the main ones. Shift does not stop a key from counting as plain.
    const Qt::KeyboardModifiers Mods = Event->modifiers() & ~Qt::KeypadModifier;
    const bool Plain = (Mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) == 0;

    if (Key == Qt::Key_Return || Key == Qt::Key_Enter) {
        if (IsDroppedDown()) {
            CloseUp();
            Event->accept();
        } else {
            // Left to the form, so that its default button acts.
            Event->ignore();
        }
        return;
    }
    if (Key == Qt::Key_Escape) {
        if (IsDroppedDown()) {
            CloseUp();
            Event->accept();
            return;
        }
        const bool WasModified = FModified;
        RevertText();
        NotifyChange();
        // An unmodified control leaves Esc to the form (a dialog closes).
        if (WasModified)
            Event->accept();
        else
            Event->ignore();
        return;
    }
    // The keys belong to the list whether or not NavigationKey uses them; the edit never sees
    // them.
    if ((Key == Qt::Key_Up || Key == Qt::Key_Down || Key == Qt::Key_PageUp || Key == Qt::Key_PageDown) &&
        Plain) {
        NavigationKey(Key);
        Event->accept();
        AfterKey();
        return;
    }
    if (Event->matches(QKeySequence::Paste)) {
        PasteText();
    } else if (Event->matches(QKeySequence::Cut)) {
        CutText();
    } else if (Event->matches(QKeySequence::Undo)) {
        if (CanModify()) {
            RevertText();
            NotifyChange();
        }
    } else if (Event->matches(QKeySequence::Redo)) {
        // Nothing to redo: undo goes back to the text at entry.
    } else if (Key == Qt::Key_Delete && Mods == Qt::NoModifier) {
        DeleteSelection();
    } else if (Key == Qt::Key_Backspace && (Mods & ~Qt::ShiftModifier) == 0) {
        TypeBackspace();
    } else if (const QString Chars = Event->text();
               !Chars.isEmpty() && Chars.front().unicode() >= 0x20 && Chars.front().unicode() != 0x7F &&
               (Plain || (Mods & (Qt::ControlModifier | Qt::AltModifier)) ==
                             (Qt::ControlModifier | Qt::AltModifier))) {
        // A character key: characters the code page lacks are dropped.
        TypeText(CleanInput(Chars));
    } else {
        // Any other key is the edit's own (caret moves, selection, copy). Should
        // it change the text anyway, the change is searched like free text or,
        // where only candidates may stand, refused.
        const QString Before = text();
        const int Start = selectionStart();
        const int Length = int(selectedText().size());
        const int Caret = cursorPosition();
        QLineEdit::keyPressEvent(Event);
        if (text() != Before) {
            if (FStyle == csIncSearchEdit && CanModify()) {
                AcceptEditChange();
            } else {
                SetEditText(Before);
                if (Length > 0)
                    SetSelection(Start == Caret ? Start + Length : Start, Caret);
                else
                    setCursorPosition(Caret);
            }
        }
        AfterKey();
        return;
    }
    Event->accept();
    AfterKey();
}

void TCustomIncCombo::inputMethodEvent(QInputMethodEvent* Event) {
    // Composed characters arrive here as a commit; they are typed like keys.
    // The pre-edit text is not put into the edit, so that nothing enters it
    // without the search.
    const QString Chars = CleanInput(Event->commitString());
    if (!Chars.isEmpty()) TypeText(Chars);
    Event->accept();
    AfterKey();
}

void TCustomIncCombo::focusInEvent(QFocusEvent* Event) {
    QLineEdit::focusInEvent(Event);
    // FEntered stays set while the focus is only lent to another window or a popup, so coming back
    // does not start a new edit or replace the text at entry.
    if (FEntered) return;
    FEntered = true;
    // The entry text must be stored before Research, which may replace the text by a candidate;
    // Esc then goes back to what was really there.
    BeginEditing();
    Research();
    if (FAutoDropDown == adFocused) DoDropDown(dsEntering);
    selectAll();
    UpdateTextMargins();
    FButtonPressed = false;
    update();
    if (OnEnter) OnEnter(this);
}

void TCustomIncCombo::focusOutEvent(QFocusEvent* Event) {
    CloseUp();
    QLineEdit::focusOutEvent(Event);
    const Qt::FocusReason Reason = Event->reason();
    // Switching windows or opening a menu is no exit: the entry text and FEntered are kept, though
    // the list is closed in each case.
    if (!FEntered || Reason == Qt::ActiveWindowFocusReason || Reason == Qt::PopupFocusReason) return;
    FEntered = false;
    DoExit();
}

void TCustomIncCombo::DoExit() {
    // Runs before FModified is cleared and before OnExit is called.
    NewItem();
    FModified = false;
    UpdateTextMargins();
    FButtonPressed = false;
    update();
    if (OnExit) OnExit(this);
}

void TCustomIncCombo::EndTracking() {
    FTracking = false;
    if (FButtonPressed) {
        FButtonPressed = false;
        repaint(ButtonRect());
    }
}

// Shows the button pressed only while the mouse is over it, and repaints only when that changes.
bool TCustomIncCombo::ButtonHitTest(const QPoint& Pos) {
    const bool Inside = IsButtonShown() && ButtonRect().contains(Pos);
    if (Inside != FButtonPressed) {
        FButtonPressed = Inside;
        repaint(ButtonRect());
    }
    return Inside;
}

void TCustomIncCombo::mousePressEvent(QMouseEvent* Event) {
    const QPoint Pos = Event->position().toPoint();
    if (Event->button() == Qt::LeftButton && IsButtonShown() && ButtonRect().contains(Pos)) {
        // The edit is entered first, so that the entry text is stored before the list can change
        // it.
        if (!hasFocus()) setFocus(Qt::MouseFocusReason);
        FTracking = true;
        FButtonPressed = true;
        repaint(ButtonRect());
        if (IsDroppedDown())
            CloseUp();
        else
            DoDropDown(dsButtonOrKey);
        Event->accept();
        return;
    }
    QLineEdit::mousePressEvent(Event);
}

void TCustomIncCombo::mouseMoveEvent(QMouseEvent* Event) {
    const QPoint Pos = Event->position().toPoint();
    TIncDropDown* Grid = GetDropDown();
    // The combo keeps receiving the moves of a drag that began on it, so they are converted to the
    // grid's coordinates and passed on until the release.
    if (FPassingDrag && Grid) {
        Grid->MouseMove(Grid->mapFromGlobal(Event->globalPosition().toPoint()));
        Event->accept();
        return;
    }
    if (FTracking) {
        ButtonHitTest(Pos);
        if (Grid && Grid->isVisible()) {
            const QPoint GridPos = Grid->mapFromGlobal(Event->globalPosition().toPoint());
            if (Grid->rect().contains(GridPos)) {
                // The drag goes on in the list as if the button had gone down there.
                EndTracking();
                FPassingDrag = true;
                Grid->MouseDown(Qt::LeftButton, GridPos, false);
            }
        }
        Event->accept();
        return;
    }
    if (IsButtonShown() && ButtonRect().contains(Pos))
        setCursor(FButtonCursor);
    else
        setCursor(Qt::IBeamCursor);
    QLineEdit::mouseMoveEvent(Event);
}

void TCustomIncCombo::mouseReleaseEvent(QMouseEvent* Event) {
    TIncDropDown* Grid = GetDropDown();
    if (FPassingDrag) {
        // Cleared before the call, because MouseUp closes the list.
        FPassingDrag = false;
        if (Grid) Grid->MouseUp(Event->button(), Grid->mapFromGlobal(Event->globalPosition().toPoint()));
        Event->accept();
        return;
    }
    if (FTracking) {
        EndTracking();
        Event->accept();
        return;
    }
    if (Event->button() == Qt::MiddleButton) {
        // The edit would paste the selection clipboard here, past the search.
        const QClipboard* Clipboard = QGuiApplication::clipboard();
        if (Clipboard && Clipboard->supportsSelection() && CanModify())
            TypeText(CleanInput(Clipboard->text(QClipboard::Selection)));
        Event->accept();
        return;
    }
    QLineEdit::mouseReleaseEvent(Event);
}

void TCustomIncCombo::mouseDoubleClickEvent(QMouseEvent* Event) {
    if (IsButtonShown() && ButtonRect().contains(Event->position().toPoint())) {
        // The second press of a fast double click on the button is swallowed; otherwise the edit
        // would select a word.
        Event->accept();
        return;
    }
    QLineEdit::mouseDoubleClickEvent(Event);
}

void TCustomIncCombo::paintEvent(QPaintEvent* Event) {
    QLineEdit::paintEvent(Event);
    if (!IsButtonShown()) return;
    QPainter Painter(this);
    QStyleOptionButton Button;
    Button.initFrom(this);
    Button.rect = ButtonRect();
    // Without a list to open the button is drawn disabled, and pressing it does not change its
    // look.
    const bool Active = isEnabled() && HasDropDown();
    if (!Active) Button.state &= ~QStyle::State_Enabled;
    Button.state |= (FButtonPressed && Active) ? QStyle::State_Sunken : QStyle::State_Raised;
    style()->drawPrimitive(QStyle::PE_PanelButtonCommand, &Button, &Painter, this);
    QStyleOption Arrow = Button;
    // The arrow keeps a quarter of the button's width free on each side, at least 2 pixels: a
    // width of 17 gives 4. It moves by one pixel while the button is down.
    const int Inset = std::max(2, Button.rect.width() / 4);
    Arrow.rect = Button.rect.adjusted(Inset, Inset, -Inset, -Inset);
    if (FButtonPressed && Active) Arrow.rect.translate(1, 1);
    style()->drawPrimitive(QStyle::PE_IndicatorArrowDown, &Arrow, &Painter, this);
}

void TCustomIncCombo::resizeEvent(QResizeEvent* Event) {
    QLineEdit::resizeEvent(Event);
    UpdateTextMargins();
    // An open list may take its width from the combo, so it is laid out again.
    if (TIncDropDown* Grid = GetDropDown(); Grid && Grid->isVisible()) Grid->Layout();
}

void TCustomIncCombo::contextMenuEvent(QContextMenuEvent* Event) {
    // The edit's own menu would change the text behind the search's back, so
    // the same commands are offered here through the search.
    QMenu Menu(this);
    // The labels use the translation context of Qt's own edit, so its translations serve here too.
    const auto Tr = [](const char* Text) { return QCoreApplication::translate("QLineEdit", Text); };
    const bool Editable = CanModify();
    // The same rule as in CutText and DeleteSelection, so that the menu offers no removal they
    // would refuse.
    const bool MayRemove = Editable && hasSelectedText() &&
                           (FStyle == csIncSearchEdit || (ClearAllowed() && WholeTextSelected()));

    QAction* Undo = Menu.addAction(Tr("&Undo"), this, [this] {
        RevertText();
        NotifyChange();
    });
    Undo->setObjectName(QStringLiteral("edit-undo"));
    Undo->setEnabled(Editable && text() != FEntryText);
    Menu.addSeparator();
    QAction* Cut = Menu.addAction(Tr("Cu&t"), this, [this] { CutText(); });
    Cut->setObjectName(QStringLiteral("edit-cut"));
    Cut->setEnabled(MayRemove);
    QAction* Copy = Menu.addAction(Tr("&Copy"), this, [this] { copy(); });
    Copy->setObjectName(QStringLiteral("edit-copy"));
    // Hidden text, as in password mode, must not be copied out.
    Copy->setEnabled(hasSelectedText() && echoMode() == QLineEdit::Normal);
    QAction* Paste = Menu.addAction(Tr("&Paste"), this, [this] { PasteText(); });
    Paste->setObjectName(QStringLiteral("edit-paste"));
    const QClipboard* Clipboard = QGuiApplication::clipboard();
    Paste->setEnabled(Editable && Clipboard && !Clipboard->text().isEmpty());
    QAction* Delete = Menu.addAction(Tr("Delete"), this, [this] { DeleteSelection(); });
    Delete->setObjectName(QStringLiteral("edit-delete"));
    Delete->setEnabled(MayRemove);
    Menu.addSeparator();
    QAction* SelectAll = Menu.addAction(Tr("Select All"), this, [this] { selectAll(); });
    SelectAll->setObjectName(QStringLiteral("select-all"));
    SelectAll->setEnabled(!text().isEmpty());
    Menu.exec(Event->globalPos());
    Event->accept();
}

void TCustomIncCombo::changeEvent(QEvent* Event) {
    QLineEdit::changeEvent(Event);
    switch (Event->type()) {
    case QEvent::EnabledChange:
    case QEvent::FontChange:
    case QEvent::PaletteChange:
    case QEvent::StyleChange:
        // The button takes the width of a scroll bar from the style, so only a new style changes
        // it.
        if (Event->type() == QEvent::StyleChange)
            FButtonWidth = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
        UpdateTextMargins();
        // The grid has no Qt parent to inherit from, so colours and fonts taken over from the
        // combo are pushed to it again.
        if (TDropDownOptions* Options = GetDropDownOptions()) {
            if (TIncDropDown* Grid = GetDropDown()) Options->ApplyTo(*Grid);
        }
        update();
        break;
    default:
        break;
    }
}

void TCustomIncCombo::hideEvent(QHideEvent* Event) {
    // The list is a separate window and would stay on screen without its combo.
    CloseUp();
    QLineEdit::hideEvent(Event);
}
