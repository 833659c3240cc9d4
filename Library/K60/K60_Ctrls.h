#pragma once
// The generation-6 controls: bit button, data-action button, data navigator,
// lookup combo boxes, check box, colour button, label and panel. They keep
// their Arabic/English pairs through the library's shared pair helper
// (TkBiProps) and differ from generation 11 where noted: the English font is
// made bold at creation, and horizontal anchors are mirrored on a language
// switch when _ChangeAnchors is on.

#include "Library/K11/K11_BiProps.h"
#include "Library/K11/K11_PanelBase.h"
#include "Library/K11/K11_Buttons.h"
#include "Library/K11/K11_Labels.h"
#include "Library/K60/K60_Anchors.h"
#include "Library/K60/K60_Classes.h"
#include "Platform/Data/DataSource.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPicture>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QStringList>
#include <QToolButton>
#include <QWidget>

#include <functional>

// Makes the English font of a pair helper bold without changing what the
// control shows now.
void Tk60BoldEnglishFont(TkBiProps *bi);
// Gives a control a reading order; when it equals its parent's, the control
// keeps following the parent, so a form's language switch still reaches it.
void Tk60SetDirection(QWidget *control, Qt::LayoutDirection value);
// Moves the focus to the next (or previous) control of the control's form.
void Tk60FocusNext(QWidget *control, bool next = true);

// How the generation-6 controls take a reading order: set directly it is
// applied once, after the control and its children have it; a change that
// comes from the parent is applied as it arrives.
class Tk60DirectionFollower
{
public:
    virtual ~Tk60DirectionFollower() = default;

protected:
    // Gives control the order (Tk60SetDirection), then runs BiDiModeChanged.
    void SetDirectionOf(QWidget *control, Qt::LayoutDirection value);
    // For changeEvent: a direction change not made by SetDirectionOf.
    void FollowDirectionEvent(QEvent *event);
    virtual void BiDiModeChanged() = 0;

private:
    bool FInSetBiDi = false;
};

// ---------------------------------------------------------------- bit button

class Tk60BitBtn : public Tk11BitBtn, public Tk60DirectionFollower
{
    Q_OBJECT
    Q_PROPERTY(QString About READ About)
public:
    explicit Tk60BitBtn(QWidget *parent = nullptr);

    QString About() const;
    QWidget *_FocusControl() const { return FFocusControl; }
    void Set_FocusControl(QWidget *value) { FFocusControl = value; }
    bool _ChangeAnchors = false;

    // Sets the reading order and applies the language, also when the order
    // does not change (the glyph side swaps on every call).
    virtual void SetBiDiMode(Qt::LayoutDirection value);
    void Click() override;

protected:
    void changeEvent(QEvent *event) override;
    void BiDiModeChanged() override;

private:
    QPointer<QWidget> FFocusControl;
};

// ---------------------------------------------------------------- data-action button

// This generation's data actions and enabling rules carry the same type
// names as generation 11's with other members, so they live in K60.
namespace K60 {
enum TkActionType {
    at_UserOnClick = 0, at_Save, at_Cancel, at_Add, at_Edit, at_Delete, at_CloseForm,
    at_First, at_Prior, at_Next, at_Last
};
enum TkEnabledWhenType { Editing = 0, Browsing = 1, BrowsingNotEmpty = 2 };
} // namespace K60

class Tk60DBBitBtn : public Tk60BitBtn
{
    Q_OBJECT
public:
    explicit Tk60DBBitBtn(QWidget *parent = nullptr);

    K60::TkActionType _DataAction() const { return FDataAction; }
    void Set_DataAction(K60::TkActionType value);
    K60::TkEnabledWhenType _EnabledWhen = K60::Browsing;
    TDataSource *_DataSource() const { return FDataSource; }
    void Set_DataSource(TDataSource *value) { FDataSource = value; }
    // The handler run for at_UserOnClick (the button as sender).
    std::function<void(QObject *)> OnUserClick;

    // Completes the set-up: disables the button, chains its state handler in
    // front of the data source's, and takes over the click.
    void Loaded();
    void Click() override;

private:
    void StateChanged();
    void PerformAction();

    K60::TkActionType FDataAction = K60::at_UserOnClick;
    QPointer<TDataSource> FDataSource;
    TDataSourceNotifyEvent FSavedStateChange;
    bool FLoaded = false;
};

// ---------------------------------------------------------------- navigator

class Tk60dbNavigator : public QWidget
{
    Q_OBJECT
public:
    enum TNavigateBtn { nbFirst, nbPrior, nbNext, nbLast };
    explicit Tk60dbNavigator(QWidget *owner = nullptr);

    QString About() const;
    QKeySequence _KeyNext{Qt::Key_PageDown};
    QKeySequence _KeyLast{Qt::CTRL | Qt::Key_PageDown};
    QKeySequence _KeyPrior{Qt::Key_PageUp};
    QKeySequence _KeyFirst{Qt::CTRL | Qt::Key_PageUp};

    TDataSource *DataSource() const { return FDataSource; }
    void SetDataSource(TDataSource *value) { FDataSource = value; }
    std::function<void(TNavigateBtn)> BeforeAction;

    void BtnClick(TNavigateBtn button);
    // Hooks the owner form's keys.
    void Loaded();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<TDataSource> FDataSource;
    QPointer<QWidget> FOwnerForm;
};

// ---------------------------------------------------------------- lookup combos

class Tk60CustomLookupCombo : public QComboBox
{
    Q_OBJECT
    Q_PROPERTY(QString Data READ GetData WRITE SetData)
public:
    explicit Tk60CustomLookupCombo(QWidget *parent = nullptr);

    QString GetData() const;
    void SetData(const QString &value);
    bool IsInList() const;
    virtual void Clear();
    virtual void RestoreText();
    QStringList &Values() { return FValues; }
    Tk60DataStore *_DataStore() const { return FDataStore; }
    void Set_DataStore(Tk60DataStore *value);
    QString Text() const { return currentText(); }
    void SetText(const QString &t);
    bool LimitToList() const { return FLimitToList; }

    std::function<void(int &key, Qt::KeyboardModifiers)> OnKeyDown;
    std::function<void(QChar &)> OnKeyPress;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    // The text changed by the user: typing, picking an item, or emptying it
    // with Backspace or Delete. Typing() tells the first apart.
    virtual void Change();
    bool Typing() const { return FTyping; }
    bool DroppedDown() const;

    bool FLimitToList = false;
    QStringList FValues;
    QString FEntryText;
    bool FProgrammatic = false;
    bool FTyping = false;

private:
    const QKeyEvent *FLastHandled = nullptr;
    bool HandleKey(QKeyEvent *event);
    QPointer<Tk60DataStore> FDataStore;
};

class Tk60DBFixedLookupCombo : public Tk60CustomLookupCombo
{
    Q_OBJECT
public:
    explicit Tk60DBFixedLookupCombo(QWidget *parent = nullptr);
    ~Tk60DBFixedLookupCombo() override;

    const QStringList &_Values() const { return FValues; }
    void Set_Values(const QStringList &value) { FValues = value; }
    QString _DataField() const { return FLink.FieldName(); }
    void Set_DataField(const QString &value);
    TDataSource *_DataSource() const { return FLink.DataSource(); }
    void Set_DataSource(TDataSource *value);

    // Puts the entry text back and, when the combo wrote its field since it
    // got the focus, the field's value of that moment too.
    void RestoreText() override;

protected:
    // Typing only marks the field as pending (it is written on leaving, on
    // posting, or never after Escape); picking an item and emptying the
    // text write it at once.
    void Change() override;
    void DataChange();
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    // Writes the value of the text into the field; a text that is no item
    // (while typing) writes nothing.
    void WriteField();
    bool BeginEdit();
    TFieldDataLink FLink;
    bool FUpdating = false;
    QVariant FEntryValue;
    bool FWroteField = false;
};

// ---------------------------------------------------------------- check box

class Tk60CheckBox : public QCheckBox, public Tk60DirectionFollower
{
    Q_OBJECT
    Q_PROPERTY(QString About READ About)
    Q_PROPERTY(bool Checked READ isChecked WRITE setChecked)
public:
    explicit Tk60CheckBox(QWidget *parent = nullptr);

    TK_BI_CAPTION_FONT(FBi)
    QString About() const;
    bool _ChangeAnchors = true;
    bool Checked() const { return isChecked(); }
    // As a user's tick: the partner follows (every change of the mark does).
    void SetChecked(bool value) { setChecked(value); }
    QWidget *_Control() const { return FControl; }
    void Set_Control(QWidget *value);
    Tk60DataStore *_DataStore() const { return FDataStore; }
    void Set_DataStore(Tk60DataStore *value);
    void SetBiDiMode(Qt::LayoutDirection value);

protected:
    void nextCheckState() override;
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;

    void BiDiModeChanged() override;

private:
    TkBiProps *FBi;
    QPointer<QWidget> FControl;
    QPointer<Tk60DataStore> FDataStore;
};

// ---------------------------------------------------------------- colour button

class Tk60ColorButton : public QPushButton, public TkHotKeyed, public Tk60DirectionFollower
{
    Q_OBJECT
    Q_PROPERTY(QString About READ About)
public:
    explicit Tk60ColorButton(QWidget *parent = nullptr);
    ~Tk60ColorButton() override;

    TK_BI_CAPTION_FONT(FBi)
    QString About() const;
    QColor BackColor() const { return FBackColor; }
    void SetBackColor(const QColor &value);
    QColor ForeColor() const { return FForeColor; }
    void SetForeColor(const QColor &value);
    QColor HoverColor() const { return FHoverColor; }
    void SetHoverColor(const QColor &value);
    void Set_HotKey(const QKeySequence &value);
    bool _ChangeAnchors = false;
    QMenu *PopupMenu() const { return FPopupMenu; }
    void SetPopupMenu(QMenu *menu) { FPopupMenu = menu; }
    void SetBiDiMode(Qt::LayoutDirection value);
    // Hooks the hot key into the owner form's keys.
    void Loaded();
    virtual void Click();

signals:
    void OnClick();

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void BiDiModeChanged() override;

private:
    TkBiProps *FBi;
    QColor FBackColor, FForeColor, FHoverColor, FSavedBack;
    bool FHovering = false;
    QPointer<QMenu> FPopupMenu;
};

// ---------------------------------------------------------------- label and panel

// The generation-11 label's drawing and sizing, without its frame.
class Tk60CustomLabel : public Tk11CustomLabel
{
    Q_OBJECT
    Q_PROPERTY(QString About READ About)
public:
    explicit Tk60CustomLabel(QWidget *parent = nullptr);
    QString About() const;
    void SetBiDiMode(Qt::LayoutDirection value);
};

class Tk60Label : public Tk60CustomLabel
{
    Q_OBJECT
public:
    explicit Tk60Label(QWidget *parent = nullptr) : Tk60CustomLabel(parent) {}
};

class Tk60CustomPanel : public TkPanelBase
{
    Q_OBJECT
    Q_PROPERTY(QString About READ About)
public:
    enum TBevelCut { bvNone, bvLowered, bvRaised };
    explicit Tk60CustomPanel(QWidget *parent = nullptr);

    TK_BI_CAPTION_FONT(FBi)
    QString About() const;
    QString Caption() const { return FBi->Caption(); }
    Qt::Alignment Alignment() const { return FAlignment; }
    void SetAlignment(Qt::Alignment v) { FAlignment = v; update(); }
    TBevelCut BevelInner() const { return FBevelInner; }
    void SetBevelInner(TBevelCut v) { FBevelInner = v; Realign(); update(); }
    TBevelCut BevelOuter() const { return FBevelOuter; }
    void SetBevelOuter(TBevelCut v) { FBevelOuter = v; Realign(); update(); }
    int BevelWidth() const { return FBevelWidth; }
    void SetBevelWidth(int v) { FBevelWidth = v; Realign(); update(); }
    int BorderWidth() const { return FBorderWidth; }
    void SetBorderWidth(int v) { FBorderWidth = v; Realign(); update(); }
    QColor Color() const { return FColor; }
    void SetColor(const QColor &v) { FColor = v; update(); }
    const QPixmap &_Picture() const { return FPicture; }
    void Set_Picture(const QPixmap &v) { FPicture = v; update(); }
    TkTextStyle _TextStyle() const { return FTextStyle; }
    void Set_TextStyle(TkTextStyle v) { FTextStyle = v; update(); }
    QColor _TextShade() const { return FTextShade; }
    void Set_TextShade(const QColor &v) { FTextShade = v; update(); }
    int _TextShadowPos() const { return FTextShadowPos; }
    void Set_TextShadowPos(int v) { FTextShadowPos = v; update(); }
    void SetBiDiMode(Qt::LayoutDirection value);

    // The area inside the window border, the border and the bevels.
    QRect ClientRect() const override;
    // Where the picture tiles land (for checks of the tiling).
    QList<QPoint> TileOrigins() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    int EdgeWidth() const override;
    bool HasText() const override { return !FBi->Caption().isEmpty(); }
    void Realign() override;

private:
    TkBiProps *FBi;
    Qt::Alignment FAlignment = Qt::AlignHCenter;
    TBevelCut FBevelInner = bvNone, FBevelOuter = bvRaised;
    int FBevelWidth = 1, FBorderWidth = 0;
    QColor FColor;
    QPixmap FPicture;
    TkTextStyle FTextStyle = Tk3D;
    QColor FTextShade = QColor(128, 128, 128);
    int FTextShadowPos = 1;
};

class Tk60Panel : public Tk60CustomPanel
{
    Q_OBJECT
public:
    explicit Tk60Panel(QWidget *parent = nullptr) : Tk60CustomPanel(parent) {}
};
