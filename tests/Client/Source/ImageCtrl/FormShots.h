#pragma once
// Checks shared by the picture windows' tests: controls lie wholly inside
// their window, how far two pictures differ, and a screenshot goes to
// $HV_TEST_OUTPUT for people to see.
#include <QDir>
#include <QImage>
#include <QWidget>

#include <cstdlib>
#include <initializer_list>

inline bool LiesInside(QWidget *Form, std::initializer_list<QWidget *> Controls)
{
    for (QWidget *W : Controls)
        if (!Form->rect().contains(QRect(W->mapTo(Form, QPoint(0, 0)), W->size())))
            return false;
    return true;
}

// Mean difference per colour channel of two pictures of one size.
inline double MeanDifference(const QImage &A, const QImage &B)
{
    const QImage X = A.convertToFormat(QImage::Format_RGB32), Y = B.convertToFormat(QImage::Format_RGB32);
    double Sum = 0;
    for (int R = 0; R < X.height(); ++R)
        for (int C = 0; C < X.width(); ++C) {
            const QRgb P = X.pixel(C, R), Q = Y.pixel(C, R);
            Sum += std::abs(qRed(P) - qRed(Q)) + std::abs(qGreen(P) - qGreen(Q)) + std::abs(qBlue(P) - qBlue(Q));
        }
    return Sum / (3.0 * X.width() * X.height());
}

// Saves <Name>-en.png or <Name>-ar.png by the window's reading direction.
inline void SaveScreenshot(QWidget *Form, const QString &Name)
{
    const QString Out = qEnvironmentVariable("HV_TEST_OUTPUT");
    if (Out.isEmpty())
        return;
    QDir().mkpath(Out);
    Form->grab().save(Out + "/" + Name + (Form->layoutDirection() == Qt::RightToLeft ? "-ar.png" : "-en.png"));
}
