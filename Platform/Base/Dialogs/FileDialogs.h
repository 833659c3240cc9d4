#pragma once
// Every file dialog of the program goes through AskFileName: Qt's own dialog
// (it follows the reading order and the program's language), started in the
// folder the user last used for that kind of file, or else in the user's
// Pictures folder (pictures) or Documents folder (documents, workbooks,
// reports; programs start in /usr/bin); the
// folder chosen is remembered in the INI file, section "FileFolders", one key
// per kind.
#include <QString>
#include <QStringList>
#include <QTranslator>
#include <functional>
#include <memory>

class QFileDialog;
class QWidget;

enum TFileKind {
    fkPicture,   // pictures the user adds or saves
    fkDocument,  // PDF files written by the program
    fkWorkbook,  // workbooks and databases a table is made from
    fkReport,    // report and card design files
    fkProgram,   // programs the options start (the camera program)
};

struct TFileAsk {
    TFileAsk() = default;
    explicit TFileAsk(TFileKind K, const QString &Filters = QString(), const QString &Caption = QString(), bool ToSave = false)
        : Kind(K), Save(ToSave), Title(Caption), Filter(Filters)
    {
    }
    TFileKind Kind = fkDocument;
    bool Save = false;           // a file to write (else one that exists)
    bool PickFolder = false;     // a folder rather than a file
    QString Title;
    QString Filter;              // Qt's form: "PDF (*.pdf);;All files (*)"
    QString ProposedName;        // the name offered in the name box
    QString DefaultSuffix;       // added to a typed name without one
    QString ObjectName;          // the dialog's object name
    QString StartIn;             // a folder to start in before the remembered one
    // Asked when the user accepts a file; false keeps the dialog open (the
    // check tells the user why).
    std::function<bool(const QString &)> Acceptable;
    std::function<void(QFileDialog &)> Setup;  // anything else, before it shows
};

// The chosen file (or folder), or an empty text when the user cancelled.
QString AskFileName(QWidget *Parent, const TFileAsk &Ask);
// Existing files, as many as the user picks; empty when cancelled.
QStringList AskFileNames(QWidget *Parent, const TFileAsk &Ask);

// The folder the next dialog of Kind starts in.
QString StartFolder(TFileKind Kind);
// Remembers the folder of Path (a file, or a folder) for Kind.
void RememberFolder(TFileKind Kind, const QString &Path);
// "<Base> <yyyy-MM-dd>.<Suffix>" with the characters no file name may hold
// replaced: the name a PDF export proposes.
QString DatedFileName(const QString &Base, const QString &Suffix);

// Qt's own dialogs: texts whose vowel signs reach past the line get the
// room they need (see FileDialogs.cpp).
class QWidget;
void FitTextsToTheirSigns(QWidget *Dialog);

// A right-to-left file dialog's file types show their patterns in their
// order ("*.png *.jpg"), whatever the language of their description.
void IsolateFilterPatterns(QFileDialog *Dialog);

// Fits the texts of Qt's own dialogs (file, print, page, colour, font and
// input dialogs) as each shows, whoever opened it: installed on the
// application for the program's life in the Arabic interface.
class TQtDialogFitter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *Watched, QEvent *Event) override;
};

// Qt's own texts in a right-to-left language, with the file name or path
// those of the file and print dialogs name ("%1 already exists ...") isolated
// left to right, so its "/" and "." keep their places in the sentence.
class TPathTextTranslator : public QTranslator {
public:
    explicit TPathTextTranslator(std::unique_ptr<QTranslator> Texts, QObject *Parent = nullptr);
    QString translate(const char *Context, const char *Source, const char *Disambiguation = nullptr, int N = -1) const override;
    bool isEmpty() const override;

private:
    std::unique_ptr<QTranslator> FTexts;
};
