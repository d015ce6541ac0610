/*
 * Wraps desktop services of Qt in plain functions that report failure through their return value,
 * not by throwing. The calculator is looked up on the PATH again at each start, so nothing is kept
 * between calls.
 */
#include "platform/os/desktop.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QThread>
#include <QUrl>

namespace os {

void beep()
{
    QApplication::beep();
}

bool openAddress(const QString& address)
{
    QString text = address.trimmed();
    if (text.isEmpty())
        return false;
    if (text.startsWith(QLatin1String("www."), Qt::CaseInsensitive))
        text.prepend(QLatin1String("http://"));
    // A scheme of two letters or more ("https:", "mailto:") makes an
    // address; anything else is a path on this machine.
    const QUrl url(text, QUrl::StrictMode);
    const bool isAddress = url.isValid() && url.scheme().size() > 1;
    // A relative path is resolved against the current working directory, since a file URL needs a
    // full path.
    return QDesktopServices::openUrl(isAddress ? url : QUrl::fromLocalFile(QFileInfo(text).absoluteFilePath()));
}

QStringList calculatorNames()
{
    return {QStringLiteral("gnome-calculator"), QStringLiteral("kcalc"), QStringLiteral("galculator"),
            QStringLiteral("mate-calc"), QStringLiteral("qalculate-gtk"), QStringLiteral("qalculate-qt"),
            QStringLiteral("xcalc")};
}

QString findCalculator()
{
    for (const QString& name : calculatorNames()) {
        const QString path = QStandardPaths::findExecutable(name);
        if (!path.isEmpty())
            return path;
    }
    return {};
}

bool startCalculator()
{
    const QString program = findCalculator();
    return !program.isEmpty() && QProcess::startDetached(program, {});
}

void sleepMilliseconds(int milliseconds)
{
    // A negative count cast to unsigned long would become an enormous pause, so zero and below
    // return at once.
    if (milliseconds > 0)
        QThread::msleep(static_cast<unsigned long>(milliseconds));
}

QSize screenSizeTwips()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    // A default QSize is -1 by -1, which isEmpty() reports as empty.
    if (!screen)
        return {};
    // A screen of 1920 by 1080 pixels gives 28800 by 16200 twips.
    return screen->size() * TwipsPerPixel;
}

} // namespace os
