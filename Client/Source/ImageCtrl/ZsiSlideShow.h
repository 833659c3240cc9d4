#pragma once
// The list of picture files a view steps through. Each entry caches its
// decoded picture; the entry after the one shown is decoded on a worker
// thread and handed back to the interface thread as a QImage. The cache is
// trimmed around the current entry so long lists do not hold every picture.
#include <QImage>
#include <QObject>
#include <QStringList>

#include <memory>

class QThread;
class TZSImage;

class TzsiSlideShow : public QObject {
    Q_OBJECT
public:
    explicit TzsiSlideShow(TZSImage *View);
    ~TzsiSlideShow() override; // waits for a running preload

    int Count() const { return int(FEntries.size()); }
    QString Name(int Index) const { return FEntries.at(Index).Name; }
    bool IsLoaded(int Index) const { return !FEntries.at(Index).Bitmap.isNull(); }
    int Current() const { return FCurrent; }
    bool Busy() const { return FPreload != nullptr; }

    void Add(const QString &FileName);
    void Clear();
    void Delete(int Index);
    int IndexOf(const QString &FileName) const; // exact, case-sensitive

    // Shows entry Index (decoding it now when it is not cached), starts the
    // preload of the next entry when PreloadAfter > 0, and frees cached
    // pictures: before Index - KeepBefore (KeepBefore 0: up to and including
    // Index, the view keeps its own copy; negative: none) and after
    // Index + PreloadAfter (unless PreloadAfter is negative).
    // False when the entry's file could not be decoded (the view then shows
    // the error picture) or Index is out of range.
    bool ShowSlide(int Index, int PreloadAfter, int KeepBefore);
    // The entry's file was tried and could not be decoded.
    bool Failed(int Index) const { return FEntries.at(Index).Failed; }

    // Blocks until a running preload has ended and its picture is stored.
    void WaitPreload();

signals:
    void PreloadDone(int Index);

private:
    struct TEntry {
        QString Name;
        QImage Bitmap;
        bool Failed = false;
    };
    struct TPreloadResult {
        QImage Bitmap;
    };
    void StartPreload(int Index);
    void TakePreload();

    TZSImage *FView;
    QList<TEntry> FEntries;
    int FCurrent = -1;
    quint64 FGeneration = 0; // bumped by every change of the list
    QThread *FPreload = nullptr;
    int FPreloadIndex = -1;
    quint64 FPreloadGeneration = 0;
    std::shared_ptr<TPreloadResult> FPreloadResult;
};
