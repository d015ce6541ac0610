#pragma once

#include "db/schema_check.h"

// A schema-check panel that shows nothing, for benchmarks that build their
// shop database outside the start-up.
struct NullPanel : db::CheckPanel {
    QString text;
    QString progressText() const override { return text; }
    void setProgressText(const QString& t) override { text = t; }
    void beep() override {}
    void setBusy(bool) override {}
    void critical(const QString&) override {}
    void endProgram() override {}
};
