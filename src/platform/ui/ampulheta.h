#pragma once

#include <QGuiApplication>
#include <QPointer>
#include <QWidget>

namespace ui {

// The hourglass pointer while work runs: over the whole program, or only
// over one window when one is given. The normal pointer comes back when the
// object goes, or earlier through `libera` (before a message is shown).
class Ampulheta {
public:
    Ampulheta() : programa_(true) { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    explicit Ampulheta(QWidget* janela) : janela_(janela)
    {
        if (janela_)
            janela_->setCursor(Qt::WaitCursor);
    }
    ~Ampulheta() { libera(); }
    Ampulheta(const Ampulheta&) = delete;
    Ampulheta& operator=(const Ampulheta&) = delete;

    void libera()
    {
        if (programa_)
            QGuiApplication::restoreOverrideCursor();
        else if (janela_)
            janela_->unsetCursor();
        programa_ = false;
        janela_ = nullptr;
    }

private:
    bool programa_ = false;
    QPointer<QWidget> janela_;
};

} // namespace ui
