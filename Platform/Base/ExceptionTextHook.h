#pragma once
// Lower layers raise errors in one language; the program may put some of
// them in the user's words for ExceptionText (Exceptions.h). The hook
// answers an empty text for the errors it leaves as they are.
#include <QString>
#include <exception>

using TExceptionTextHook = QString (*)(const std::exception &E);
void SetExceptionTextHook(TExceptionTextHook Hook);
