#pragma once

// List-box combo: the incremental-search edit with a list of items (one or
// more columns each) and an optional parallel list of stored values.
//
//   TIncCombo Box(parent);
//   Box.setObjectName("cmb_abono");
//   Box.SetUseValues(true);
//   Box.Items().Assign({"First item", "Second item"});
//   Box.Values().Assign({"F", "S"});
//   Box.OnChange = [](QObject*) { ... };
//   Box.SetItemIndex(1);          // shows "Second item", Value() == "S"

#include "IncBase.h"

#include <QStringList>

#include <functional>
#include <memory>

class TCustomIncListBoxCombo;

// An owned list of strings that tells its owner about every change.
class TIncStringList {
public:
    TIncStringList() = default;
    TIncStringList(const TIncStringList&) = delete;
    TIncStringList& operator=(const TIncStringList&) = delete;

    int Count() const { return int(FList.size()); }
    QString Strings(int Index) const { return FList.value(Index); }
    QString operator[](int Index) const { return FList.value(Index); }
    const QStringList& List() const { return FList; }

    void Add(const QString& Value);
    void Insert(int Index, const QString& Value);
    void Put(int Index, const QString& Value);
    void Delete(int Index);
    void Exchange(int A, int B);
    void Clear();
    void Assign(const QStringList& Values);
    // Case-insensitive position of a string, -1 when absent.
    int IndexOf(const QString& Value) const;

    void BeginUpdate();
    void EndUpdate();

    std::function<void()> OnChange;

private:
    void Changed();

    QStringList FList;
    int FUpdateCount = 0;
    bool FChangedWhileUpdating = false;
};

// Drop-down options of the list-box combo: the columns, their widths, the
// title row's texts and sorting.
class TListBoxOptions : public TDropDownOptions {
public:
    explicit TListBoxOptions(TCustomIncListBoxCombo* Owner);

    // 0 takes the number of columns found in the items.
    int ColCount() const { return FColCount; }
    void SetColCount(int Value);
    // Per column a width in characters; an empty entry takes the measured
    // width. Throws std::invalid_argument "Invalid integer value for a column
    // width." on a negative or non-numeric entry and keeps the previous text.
    QString ColWidths() const { return FColWidths; }
    void SetColWidths(const QString& Value);
    QString TitleText() const { return FTitleText; }
    void SetTitleText(const QString& Value);
    bool Sorted() const { return FSorted; }
    void SetSorted(bool Value);

    // What the last measuring of the items found.
    int MeasuredColCount() const { return FMeasuredColCount; }
    QVector<int> MeasuredWidths() const { return FMeasuredWidths; }
    void SetMeasured(int ColCount, const QVector<int>& Widths);

    void ApplyTo(TIncDropDown& Grid) const override;

private:
    TCustomIncListBoxCombo* FCombo;
    int FColCount = 0;
    QString FColWidths;
    QString FTitleText;
    bool FSorted = false;
    int FMeasuredColCount = 1;
    QVector<int> FMeasuredWidths;
};

// The drop-down list: one row per item, below an optional title row.
class TIncDropDownList : public TIncDropDown {
    Q_OBJECT
public:
    explicit TIncDropDownList(TCustomIncListBoxCombo* Combo);

    // Column count and widths from the options and the measured items.
    void ApplyColumns();

    void MouseDown(Qt::MouseButton Button, const QPoint& Pos, bool DoubleClick) override;
    void MouseMove(const QPoint& Pos) override;
    void ScrollTimerTick() override;

protected:
    void ApplyColWidths() override;
    void ButtonReleased(bool Selecting) override;
    void DrawCell(QPainter& Painter, int Col, int Row, const QRect& Rect) override;
    void AfterPaint(QPainter& Painter) override;

private:
    // Chooses the item of the current row, when it is a data row.
    void ChooseRow();

    TCustomIncListBoxCombo* FListCombo;
};

class TCustomIncListBoxCombo : public TCustomIncCombo {
    Q_OBJECT
public:
    explicit TCustomIncListBoxCombo(QWidget* Parent = nullptr);
    ~TCustomIncListBoxCombo() override;

    TIncStringList& Items() { return FItems; }
    const TIncStringList& Items() const { return FItems; }
    TIncStringList& Values() { return FValues; }
    const TIncStringList& Values() const { return FValues; }
    void SetItems(const QStringList& Value) { FItems.Assign(Value); }
    void SetValues(const QStringList& Value) { FValues.Assign(Value); }

    bool UseValues() const { return FUseValues; }
    void SetUseValues(bool Value) { FUseValues = Value; }

    // The chosen item, -1 when none.
    int ItemIndex() const { return FItemIndex; }
    // Chooses an item: shows its first column and takes its value. -1 clears
    // the choice; an index below -1 or at or beyond the item count is ignored.
    void SetItemIndex(int Index);
    QString Value() const { return FValue; }
    // Chooses the item holding the value (in Values with UseValues, else the
    // first column); Value keeps the given text even when none matched.
    void SetValue(const QString& Value);

    int BestIndex() const { return FBestIndex; }

    TListBoxOptions& DropDownOptions() { return *FOptions; }
    const TListBoxOptions& DropDownOptions() const { return *FOptions; }

    // Set before OnNewItem runs; a handler clears it to refuse the new text.
    bool AcceptNew() const { return FAcceptNew; }
    void SetAcceptNew(bool Value) { FAcceptNew = Value; }
    TNotifyEvent OnNewItem;

    // The Column-th field (from 0) of an item; false when it has no such field.
    static bool GetColumn(const QString& Item, int Column, QString& Result);
    // Writes a field, adding TABs up to it when the item has fewer fields.
    static QString SetColumn(const QString& Item, int Column, const QString& Text);
    QString FirstColumn(int Index) const;
    QString ItemColumn(int Index, int Column) const;

    TIncDropDown* GetDropDown() const override;
    TDropDownOptions* GetDropDownOptions() const override;
    bool HasDropDown() const override { return true; }
    TIncDropDownList* DropDownList() const { return FList.get(); }

    virtual void MeasureColumns();
    virtual void QuickSort(int Left, int Right);

protected:
    void BeginEditing() override;
    void FindCandidate() override;
    void SyncSelection() override;
    void Research() override;
    void NewItem() override;
    void CreateDropDown() override;
    void DestroyDropDown() override;
    void DropDown() override;
    void RevertText() override;
    bool NavigationKey(int Key) override;
    void AfterKey() override;

    virtual void ListChanged(bool ItemsChanged);

private:
    QString ValueOf(int Index) const;
    int IndexOfValue(const QString& Value) const;
    void FollowRow(int Index);
    void LayoutList();

    TIncStringList FItems;
    TIncStringList FValues;
    bool FUseValues = false;
    int FItemIndex = -1;
    QString FValue;
    int FBestIndex = 0;
    QString FEntryValue;
    int FEntryItemIndex = -1;
    bool FAcceptNew = false;
    bool FInListChanged = false;
    std::unique_ptr<TListBoxOptions> FOptions;
    std::unique_ptr<TIncDropDownList> FList;
};

// The incremental-search combo box as placed on a form.
class TIncCombo : public TCustomIncListBoxCombo {
    Q_OBJECT
public:
    explicit TIncCombo(QWidget* Parent = nullptr);
    ~TIncCombo() override;
};
