#pragma once
// The application picture cache: pictures that belong to the program rather
// than to a record (the logo on cards and reports) are kept in the server's
// document archive. The cache uploads them, fetches them back by their stored
// name, and remembers which local file holds which stored picture, so each
// picture crosses the wire once per program run while its local copy exists.
#include <QList>
#include <QString>
#include <QVariant>

class QLabel;
class QProgressBar;

struct TImages_List {
    QVariant Key;
    QString StoredName;  // emptied once the local copy has vanished
    QString LocalFile;   // full path of the local copy
    QString Note;
};

class TList_Image {
public:
    // Number is accepted for the callers' sake and not kept.
    void AddImage(const QVariant &Key, const QString &StoredName, const QString &LocalFile, int Number,
                  const QString &Note);
    // The last entry with StoredName and Key whose local file still exists.
    // Entries whose file is gone lose their stored name on the way.
    bool FindImage(const QString &StoredName, const QVariant &Key, int &Index, QString &LocalFile);

    // Sends FileName to the archive as GIF (rendered to the INI image size
    // first when Resize and the picture does not come from the camera) and
    // caches a BMP copy under Key. StoredName is empty when the server refused
    // it or the transfer failed (the log says why). Image is not used.
    void Upload_APPImage(QProgressBar *ProgressBar, QLabel *Image, const QString &FileName, const QString &Source,
                         const QVariant &Key, bool Resize, QString &StoredName);
    // The local copy of a stored picture, fetched from the archive when the
    // cache has none; empty when there is none.
    void LoadImages(const QVariant &Key, const QString &StoredName, QString &LocalFile);
    // Clears Image and shows the stored picture in it.
    void ShowImage(QLabel *Image, const QVariant &Key, const QString &StoredName);

    const QList<TImages_List> &Entries() const { return FEntries; }

private:
    QList<TImages_List> FEntries;
};

// The pass phrase the server expects with application pictures: a setting of
// the installation (INI "Connection"/"UploadPassPhrase"), never built in.
QString UploadPassPhrase();
