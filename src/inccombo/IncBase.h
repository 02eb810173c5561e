#pragma once

// Incremental-search edit: a single-line edit with a drop-down button whose
// text is matched against a list of candidates as the user types, and the
// floating drop-down grid that shows those candidates.

#include <QColor>
#include <QFont>
#include <QLineEdit>
#include <QPointer>
#include <QVector>
#include <QWidget>

#include <functional>

class QScrollBar;
class QTimer;
class TCustomIncCombo;
class TIncDropDown;

enum TAutoDropDown { adNever, adFocused, adChanged };
enum TShowComboButton { scNever, scAlways, scFocused };
enum TComboStyle { csIncSearch, csIncSearchEdit };
enum TEditCharCase { ecNormal, ecUpperCase, ecLowerCase };
enum TDropDownAlignH { daLeft, daRight };
enum TDropDownAlignV { daTop, daBottom };

// Drop-down states handed to OnDropDown.
enum TDropDownState { dsTyping = 0, dsEntering = 1, dsButtonOrKey = 2 };

using TNotifyEvent = std::function<void(QObject* Sender)>;
using TDropDownEvent = std::function<void(QObject* Sender, int State)>;

// Appearance options of the drop-down grid. Every setter stores the value and,
// when the combo's grid exists, passes it on at once.
class TDropDownOptions {
public:
    explicit TDropDownOptions(TCustomIncCombo* Owner);
    virtual ~TDropDownOptions();
    TDropDownOptions(const TDropDownOptions&) = delete;
    TDropDownOptions& operator=(const TDropDownOptions&) = delete;

    TCustomIncCombo* Owner() const { return FOwner; }

    TDropDownAlignH AlignHorizontally() const { return FAlignHorizontally; }
    void SetAlignHorizontally(TDropDownAlignH Value);
    TDropDownAlignV AlignVertically() const { return FAlignVertically; }
    void SetAlignVertically(TDropDownAlignV Value);
    bool ColLines() const { return FColLines; }
    void SetColLines(bool Value);
    bool RowLines() const { return FRowLines; }
    void SetRowLines(bool Value);
    // The colour set here; EffectiveColor() follows ParentColor.
    QColor Color() const { return FColor; }
    void SetColor(const QColor& Value);
    bool ParentColor() const { return FParentColor; }
    void SetParentColor(bool Value);
    bool Ctl3D() const { return FCtl3D; }
    void SetCtl3D(bool Value);
    bool ParentCtl3D() const { return FParentCtl3D; }
    void SetParentCtl3D(bool Value);
    Qt::CursorShape Cursor() const { return FCursor; }
    void SetCursor(Qt::CursorShape Value);
    QFont Font() const { return FFont; }
    void SetFont(const QFont& Value); // any change turns ParentFont off
    bool ParentFont() const { return FParentFont; }
    void SetParentFont(bool Value);
    int MaxRows() const { return FMaxRows; }
    void SetMaxRows(int Value);
    bool ThumbTracking() const { return FThumbTracking; }
    void SetThumbTracking(bool Value);
    bool Titles() const { return FTitles; }
    void SetTitles(bool Value);
    QColor TitleColor() const { return FTitleColor; }
    void SetTitleColor(const QColor& Value);
    QFont TitleFont() const { return FTitleFont; }
    void SetTitleFont(const QFont& Value);
    // 0: as wide as the columns need, at least the combo's drop-down width;
    // -1: the combo's width; any other value: that width in pixels.
    int Width() const { return FWidth; }
    void SetWidth(int Value);

    // What the grid really uses, after the Parent* switches.
    QColor EffectiveColor() const;
    QFont EffectiveFont() const;
    QFont EffectiveTitleFont() const;
    bool EffectiveCtl3D() const;

    // Applies every option to a newly created grid.
    virtual void ApplyTo(TIncDropDown& Grid) const;

protected:
    void Changed() const;

private:
    TCustomIncCombo* FOwner;
    TDropDownAlignH FAlignHorizontally = daLeft;
    TDropDownAlignV FAlignVertically = daBottom;
    bool FColLines = false;
    bool FRowLines = false;
    QColor FColor;
    bool FParentColor = false;
    bool FCtl3D = true;
    bool FParentCtl3D = true;
    Qt::CursorShape FCursor = Qt::ArrowCursor;
    QFont FFont;
    bool FParentFont = true;
    int FMaxRows = 7;
    bool FThumbTracking = true;
    bool FTitles = false;
    QColor FTitleColor;
    QFont FTitleFont;
    int FWidth = 0;
};

// The floating grid of the drop-down. It never takes the focus: the combo
// keeps it, so typing goes on while the grid is shown.
class TIncDropDown : public QWidget {
    Q_OBJECT
public:
    explicit TIncDropDown(TCustomIncCombo* Combo);
    ~TIncDropDown() override;

    TCustomIncCombo* Combo() const { return FCombo; }

    // Switches and looks passed on by the options.
    bool ColLines() const { return FColLines; }
    void SetColLines(bool Value);
    bool RowLines() const { return FRowLines; }
    void SetRowLines(bool Value);
    bool Titles() const { return FTitles; }
    void SetTitles(bool Value);
    bool ThumbTracking() const { return FThumbTracking; }
    void SetThumbTracking(bool Value);
    int MaxRows() const { return FMaxRows; }
    void SetMaxRows(int Value);
    QColor GridColor() const { return FColor; }
    void SetGridColor(const QColor& Value);
    bool Ctl3D() const { return FCtl3D; }
    void SetCtl3D(bool Value);
    QColor TitleColor() const { return FTitleColor; }
    void SetTitleColor(const QColor& Value);
    QFont TitleFont() const { return FTitleFont; }
    void SetTitleFont(const QFont& Value);
    void SetGridFont(const QFont& Value);
    int WidthOption() const { return FWidthOption; }
    void SetWidthOption(int Value);
    QString TitleText() const { return FTitleText; }
    void SetTitleText(const QString& Value);

    // Column widths in characters, columns separated like the items. Throws
    // std::invalid_argument "Invalid integer value for a column width." on a
    // negative or non-numeric entry and keeps the previous text.
    QString ColWidthsText() const { return FColWidthsText; }
    void SetColWidths(const QString& Value);
    static void CheckColWidths(const QString& Value);
    // Columns of an item or title text: split at TAB when it holds one, else at ";".
    static QStringList SplitColumns(const QString& Text);

    // Grid geometry.
    int ColCount() const { return int(FColWidths.size()); }
    void SetColCount(int Value);
    int ColWidth(int Col) const { return FColWidths.value(Col); }
    void SetColWidth(int Col, int Width);
    int RowCount() const { return FRowCount; }
    void SetRowCount(int Value);
    int FixedRows() const { return FTitles ? 1 : 0; }
    int TopRow() const { return FTopRow; }
    void SetTopRow(int Value);
    int Row() const { return FRow; }
    void SetRow(int Value);
    int RowsShown() const { return FRowsShown; }
    void SetRowsShown(int Value);
    int RowHeight() const;      // data row, without the line below it
    int TitleRowHeight() const; // title row, without the line below it
    bool AllRowsFit() const;
    QScrollBar* VerticalScrollBar() const { return FScrollBar; }
    QRect CellRect(int Col, int Row) const; // widget coordinates
    QRect ClientRect() const;               // inside the border, beside the scroll bar
    int RowAt(int Y) const;                 // -1 outside the rows

    // Layout: the height from the rows shown, the width from the columns.
    void LayoutRows();
    void LayoutWidth();
    void Layout();

    // Moves the top row so that the current row sits in the middle.
    void CenterSelectedRow();

    bool Selecting() const { return FSelecting; }
    // Interval of the drag-scroll timer for a distance in pixels outside the rows.
    static int ScrollInterval(int Distance);
    int ScrollTimerInterval() const;
    bool ScrollTimerActive() const;

    // The grid's own mouse handling, also fed by the combo while it passes on
    // a drag that started on its button.
    virtual void MouseDown(Qt::MouseButton Button, const QPoint& Pos, bool DoubleClick);
    virtual void MouseMove(const QPoint& Pos);
    virtual void MouseUp(Qt::MouseButton Button, const QPoint& Pos);
    virtual void ScrollTimerTick();

protected:
    // Turns the column-widths text into column widths; here each entry is pixels.
    virtual void ApplyColWidths();
    // The left button went up; Selecting tells whether a selection was under way.
    virtual void ButtonReleased(bool /*Selecting*/) {}
    // Draws one cell; the painter is clipped to the client area.
    virtual void DrawCell(QPainter& Painter, int Col, int Row, const QRect& Rect);
    // Runs after every cell has been painted.
    virtual void AfterPaint(QPainter& Painter);
    // Draws a focus rectangle across every column of a data row.
    void DrawFocusRow(QPainter& Painter, int Row);
    // Writes left-aligned text in a cell filled with the painter's brush.
    static void WriteText(QPainter& Painter, const QRect& Rect, int DX, int DY, const QString& Text);

    void StartScrollTimer(int Interval);
    void StopScrollTimer();
    int DistanceOutside() const;
    void UpdateScrollBar();

    void paintEvent(QPaintEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseDoubleClickEvent(QMouseEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;
    void wheelEvent(QWheelEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
    void hideEvent(QHideEvent* Event) override;

    bool FSelecting = false;
    int FLastMouseY = 0;

private:
    void ScrollBarMoved(int Value);
    int DataTop() const;

    TCustomIncCombo* FCombo;
    QScrollBar* FScrollBar;
    QTimer* FScrollTimer;
    bool FColLines = false;
    bool FRowLines = false;
    bool FTitles = false;
    bool FThumbTracking = true;
    bool FCtl3D = true;
    int FMaxRows = 7;
    QColor FColor;
    QColor FTitleColor;
    QFont FTitleFont;
    int FWidthOption = 0;
    QString FTitleText;
    QString FColWidthsText;
    QVector<int> FBaseColWidths; // as set
    QVector<int> FColWidths;     // as laid out: the last column fills the width
    int FRowCount = 1;
    int FTopRow = 0;
    int FRow = 0;
    int FRowsShown = 1;
    bool FUpdatingScrollBar = false;
};

// The incremental-search edit. Descendants supply the candidates and the grid.
class TCustomIncCombo : public QLineEdit {
    Q_OBJECT
public:
    explicit TCustomIncCombo(QWidget* Parent = nullptr);
    ~TCustomIncCombo() override;

    TAutoDropDown AutoDropDown() const { return FAutoDropDown; }
    void SetAutoDropDown(TAutoDropDown Value) { FAutoDropDown = Value; }
    Qt::CursorShape ButtonCursor() const { return FButtonCursor; }
    void SetButtonCursor(Qt::CursorShape Value) { FButtonCursor = Value; }
    bool CanBeBlank() const { return FCanBeBlank; }
    void SetCanBeBlank(bool Value) { FCanBeBlank = Value; }
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool Value);
    TShowComboButton ShowComboButton() const { return FShowComboButton; }
    void SetShowComboButton(TShowComboButton Value);
    TComboStyle Style() const { return FStyle; }
    void SetStyle(TComboStyle Value) { FStyle = Value; }
    TEditCharCase CharCase() const { return FCharCase; }
    void SetCharCase(TEditCharCase Value);

    bool Modified() const { return FModified; }
    bool Found() const { return FFound; }
    QString TypedText() const { return FTypedText; }
    QString Candidate() const { return FCandidate; }
    QString EntryText() const { return FEntryText; }

    bool IsButtonShown() const;
    QRect ButtonRect() const;
    bool ButtonPressed() const { return FButtonPressed; }
    bool IsDroppedDown() const;

    // Width the drop-down takes at least.
    int DropDownWidth() const;

    // Opens the drop-down; OnDropDown gets State when it was not yet shown.
    void DoDropDown(int State);
    // Closes the drop-down when it is shown; OnCloseUp first.
    void CloseUp();

    virtual bool CanModify() const;
    virtual TIncDropDown* GetDropDown() const { return nullptr; }
    virtual TDropDownOptions* GetDropDownOptions() const { return nullptr; }
    virtual bool HasDropDown() const { return false; }

    // Case-insensitive match of the typed text against a candidate: the
    // typed text matches when it is a non-empty prefix; Exact also needs the
    // same length.
    static bool MatchText(const QString& Typed, const QString& Candidate, bool Exact,
                          Qt::CaseSensitivity Sensitivity = Qt::CaseInsensitive);
    static int CommonLength(const QString& A, const QString& B,
                            Qt::CaseSensitivity Sensitivity = Qt::CaseInsensitive);

    TNotifyEvent OnChange;
    TNotifyEvent OnEnter;
    TNotifyEvent OnExit;
    TNotifyEvent OnCloseUp;
    TDropDownEvent OnDropDown;

protected:
    virtual void FindCandidate() {}
    virtual bool CompleteText(int SelStart);
    void SetSelection(int Start, int End);
    virtual void BeginEditing();
    virtual void SearchText(int SelStart, const QString& Before);
    virtual void SyncSelection() {}
    void NotifyChange();
    virtual void Research();
    virtual void UpdateSearch(bool Exact);
    // Leaving with a text that matched no candidate.
    virtual void NewItem() {}
    virtual void CreateDropDown() = 0;
    virtual void DestroyDropDown() = 0;
    virtual void DropDown();
    // Puts the drop-down below the control, or above it where the screen ends.
    void PlaceDropDown();
    virtual void HideDropDown();
    virtual void RevertText();
    // Arrow and page keys; returns whether the key was consumed.
    virtual bool NavigationKey(int Key);
    // Runs after every key press that reached the control.
    virtual void AfterKey() {}

    // Puts a text in the edit without searching (CharCase applied).
    void SetEditText(const QString& Value);
    QString ApplyCharCase(const QString& Value) const;
    void SetModified(bool Value) { FModified = Value; }
    void SetFound(bool Value) { FFound = Value; }
    void SetTypedText(const QString& Value) { FTypedText = Value; }
    void SetCandidate(const QString& Value) { FCandidate = Value; }

    // Ways text enters, all through the search.
    void TypeText(const QString& Chars);
    void TypeBackspace();
    void ClearWholeText();
    void PasteText();
    void CutText();
    void DeleteSelection();
    // Free-text removal: the rest is re-matched without completing.
    void RemoveText(int Start, int Length);
    // The edit changed its text by itself (a key it handled) while editing
    // is allowed: the new text is searched as in the free-text style.
    void AcceptEditChange();
    bool ClearAllowed() const;
    bool WholeTextSelected() const;

    void keyPressEvent(QKeyEvent* Event) override;
    void inputMethodEvent(QInputMethodEvent* Event) override;
    void focusInEvent(QFocusEvent* Event) override;
    void focusOutEvent(QFocusEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;
    void mouseDoubleClickEvent(QMouseEvent* Event) override;
    void paintEvent(QPaintEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
    void contextMenuEvent(QContextMenuEvent* Event) override;
    void changeEvent(QEvent* Event) override;
    void hideEvent(QHideEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

    // Leaving the control: the descendant's check of the text, then OnExit.
    virtual void DoExit();

private:
    void UpdateTextMargins();
    void EndTracking();
    bool ButtonHitTest(const QPoint& Pos);
    void WatchOutsideClicks(bool On);

    TAutoDropDown FAutoDropDown = adNever;
    Qt::CursorShape FButtonCursor = Qt::ArrowCursor;
    bool FCanBeBlank = false;
    bool FReadOnly = false;
    TShowComboButton FShowComboButton = scAlways;
    TComboStyle FStyle = csIncSearch;
    TEditCharCase FCharCase = ecNormal;
    int FButtonWidth;
    bool FButtonPressed = false;
    bool FTracking = false;
    bool FPassingDrag = false; // a drag from the button goes on in the list
    bool FModified = false;
    bool FFound = false;
    bool FEntered = false;
    bool FWatching = false;
    QString FTypedText;
    QString FCandidate;
    QString FEntryText;
    QString FLastText;
};
