#pragma once
// The library's bilingual message and question boxes. Every box goes through
// one replaceable service: the default shows TK11FormMsg modally; tests
// install a TMsgRecorder that answers questions and records what would have
// been shown.
#include <QDialog>
#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QString>

#include <cstddef>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QWidget;
class TField;

enum TMsgKind { mkQuestion = 0, mkError = 1, mkInformation = 2, mkWarning = 3 };

// Captions of the boxes' buttons, shared by every box of the library so that
// an Arabic box never shows English buttons.
enum TkMsgButton { mbOk, mbCancel, mbYes, mbNo };

// What a box shows. Buttons: Ok alone for information and error boxes, Yes
// and No for questions, Yes, No and Cancel for questions WithCancel.
struct TMsgRequest {
    TMsgKind Kind = mkInformation;
    QString Title;
    QString Text;
    bool DefaultYes = false;  // questions: which button starts active
    bool WithCancel = false;  // questions: Cancel (or Esc) backs out
    // A list too long for the text (the records a change missed): shown
    // below it in a scrolled box, so the box fits any screen.
    QString Details;
};

class TMsgService {
public:
    virtual ~TMsgService() = default;
    // Shows the box; true when it ended with Ok/Yes.
    virtual bool Show(const TMsgRequest &Request) = 0;
    // Shows the box; the button that ended it. A service that knows only
    // Show answers Yes or No.
    virtual TkMsgButton Answer(const TMsgRequest &Request) { return Show(Request) ? mbYes : mbNo; }
};

// Installs Service (nullptr: the real boxes) and returns the previous one.
TMsgService *SetMsgService(TMsgService *Service);
TMsgService *MsgService();

// Installs itself while it lives. Questions take the queued answers in turn,
// then the box's default button (what Enter would choose). Questions with
// Cancel take Choices first while there are any.
class TMsgRecorder : public TMsgService {
public:
    TMsgRecorder();
    ~TMsgRecorder() override;
    bool Show(const TMsgRequest &Request) override;
    TkMsgButton Answer(const TMsgRequest &Request) override;

    QList<TMsgRequest> Shown;
    QList<bool> Answers;
    QList<TkMsgButton> Choices;

    int Count() const { return int(Shown.size()); }
    QString LastText() const { return Shown.isEmpty() ? QString() : Shown.last().Text; }
    void Clear() { Shown.clear(); }

private:
    TMsgService *FPrevious;
};

QString MsgButtonCaption(TkMsgButton Button, bool Arabic);
// Names the Ok, Cancel, Yes and No buttons of a platform box with those
// captions (Qt's own are English whatever the interface's language).
void NameMsgBoxButtons(QMessageBox &Box, bool Arabic);
// A platform box with Buttons named in the interface's language, laid out
// in its direction; the button pressed.
QMessageBox::StandardButton AskPlatformBox(QWidget *Parent, QMessageBox::Icon Icon, const QString &Title,
                                           const QString &Text, QMessageBox::StandardButtons Buttons);

// The box itself.
class TK11FormMsg : public QDialog {
    Q_OBJECT
public:
    TK11FormMsg(QWidget *Owner, int Kind, const QString &Text, const QString &DetailsText = QString());

    QWidget *Toolbar;
    QPushButton *btnOk, *btnCancel, *btnYes, *btnNo;
    QWidget *P1;
    QLabel *IcQuestion, *IcError, *IcInfo, *IcWarning;
    QLabel *Info;
    // The request's details; hidden when it has none.
    QPlainTextEdit *Details;
    // The button pressed; stays as set when the box is closed by Esc.
    TkMsgButton Pressed = mbNo;

private slots:
    void ButtonClick();
};

// What takes the focus after a box closes: a widget is focused; a data field
// focuses the control bound to it; any other object is asked through an
// invokable FocusControl(). Errors while focusing are ignored.
class TFocusTarget {
public:
    TFocusTarget() = default;
    TFocusTarget(std::nullptr_t) {}
    TFocusTarget(QObject *Object) : FObject(Object) {}
    TFocusTarget(TField *Field) : FField(Field) {}
    void Focus() const;

private:
    QObject *FObject = nullptr;
    TField *FField = nullptr;
};

// Information box with Ok.
void ShowMsg(const QString &Text, const TFocusTarget &FocusAfter = {});
// Warning box with Ok: a task done in part. Details lists what it missed.
void ShowWarning(const QString &Text, const QString &Details = QString());
// Error box with Ok; shows nothing for the silent abort's text
// "Operation aborted" (any case).
void ShowError(const QString &Text, const TFocusTarget &FocusAfter = {});
// ShowError, then raises the silent abort (EAbort). Never returns.
[[noreturn]] void ShowErrorAbort(const QString &Text, const TFocusTarget &FocusAfter = {});
// Question: Text, a space and "Are you sure?"; true only for Yes.
bool Sure(const QString &Text, bool DefaultYes = false);
// Question showing Text alone; true only for Yes.
bool SelectYes(const QString &Text, bool DefaultYes = false);
// Question showing Text alone with Yes, No and Cancel; Esc is Cancel.
TkMsgButton SelectYesNoCancel(const QString &Text, bool DefaultYes = false);
