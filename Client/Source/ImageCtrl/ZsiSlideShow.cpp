#include "Client/Source/ImageCtrl/ZsiSlideShow.h"

#include "Client/Source/ImageCtrl/ZSImage.h"

#include <QThread>

TzsiSlideShow::TzsiSlideShow(TZSImage *View) : QObject(nullptr), FView(View) {}

TzsiSlideShow::~TzsiSlideShow()
{
    WaitPreload();
}

void TzsiSlideShow::Add(const QString &FileName)
{
    FEntries.append({FileName, QImage(), false});
}

void TzsiSlideShow::Clear()
{
    // A preload still running belongs to the old list: its picture is dropped
    // when it arrives, so the list never waits for it here.
    ++FGeneration;
    FEntries.clear();
    FCurrent = -1;
}

void TzsiSlideShow::Delete(int Index)
{
    if (Index < 0 || Index >= Count())
        return;
    ++FGeneration;
    FEntries.removeAt(Index);
    if (FCurrent >= Count())
        FCurrent = Count() - 1;
}

int TzsiSlideShow::IndexOf(const QString &FileName) const
{
    for (int I = 0; I < Count(); ++I)
        if (FEntries[I].Name == FileName)
            return I;
    return -1;
}

bool TzsiSlideShow::ShowSlide(int Index, int PreloadAfter, int KeepBefore)
{
    if (Index < 0 || Index >= Count())
        return false;
    // The picture being preloaded is the one wanted: take it rather than
    // decoding the file a second time.
    if (FPreload && FPreloadIndex == Index && FPreloadGeneration == FGeneration)
        WaitPreload();
    FCurrent = Index;
    TEntry &E = FEntries[Index];
    if (E.Bitmap.isNull())
        E.Failed = !LoadImageFileToBitmap(E.Name, E.Bitmap);
    const bool Ok = !E.Failed;
    FView->SetBitmap(E.Bitmap, true);
    FView->RefreshSelection();
    if (PreloadAfter > 0 && Index + 1 < Count() && FEntries[Index + 1].Bitmap.isNull() &&
        !(FPreload && FPreloadIndex == Index + 1 && FPreloadGeneration == FGeneration)) {
        WaitPreload();
        StartPreload(Index + 1);
    }
    if (KeepBefore > 0 && Index - KeepBefore >= 1)
        for (int I = 0; I < Index - KeepBefore; ++I)
            FEntries[I].Bitmap = QImage();
    if (KeepBefore == 0)
        for (int I = 0; I <= Index; ++I)
            FEntries[I].Bitmap = QImage();
    if (PreloadAfter >= 0)
        for (int I = Index + PreloadAfter + 1; I < Count(); ++I)
            FEntries[I].Bitmap = QImage();
    return Ok;
}

void TzsiSlideShow::StartPreload(int Index)
{
    auto Result = std::make_shared<TPreloadResult>();
    const QString Name = FEntries[Index].Name;
    // The worker touches nothing but its own result; the interface thread
    // stores the picture when the worker has finished.
    FPreload = QThread::create([Result, Name] {
        QImage B;
        if (LoadImageFileToBitmap(Name, B))
            Result->Bitmap = B;
    });
    FPreloadIndex = Index;
    FPreloadGeneration = FGeneration;
    FPreloadResult = Result;
    connect(FPreload, &QThread::finished, this, &TzsiSlideShow::TakePreload, Qt::QueuedConnection);
    FPreload->start(QThread::LowPriority);
}

void TzsiSlideShow::TakePreload()
{
    if (!FPreload || !FPreload->isFinished())
        return;
    FPreload->wait();
    delete FPreload;
    FPreload = nullptr;
    const int Index = FPreloadIndex;
    // Store only into the list the preload was started for, and only an entry
    // that is still wanted in the cache.
    if (FPreloadGeneration == FGeneration && Index < Count() && !FPreloadResult->Bitmap.isNull() &&
        FEntries[Index].Bitmap.isNull() && qAbs(Index - FCurrent) <= 1)
        FEntries[Index].Bitmap = FPreloadResult->Bitmap;
    FPreloadResult.reset();
    FPreloadIndex = -1;
    emit PreloadDone(Index);
}

void TzsiSlideShow::WaitPreload()
{
    if (!FPreload)
        return;
    FPreload->wait();
    TakePreload();
}
