#pragma once
// Errors of the picture codecs. Callers show the message; the class name tells
// a bad picture from a failed write.
#include "Platform/Base/Exceptions.h"

// The bytes are not a picture we can decode.
class EInvalidGraphic : public Exception {
public:
    using Exception::Exception;
    QString ClassName() const override { return QStringLiteral("EInvalidGraphic"); }
};

// A request the codecs cannot carry out: unknown format, bad size or quality.
class EInvalidGraphicOperation : public Exception {
public:
    using Exception::Exception;
    QString ClassName() const override { return QStringLiteral("EInvalidGraphicOperation"); }
};

// The encoded picture could not be written; nothing is left at the target.
class EImageWriteError : public Exception {
public:
    using Exception::Exception;
    QString ClassName() const override { return QStringLiteral("EImageWriteError"); }
};
