#pragma once

#include "app/estado.h"
#include "db/schema_check.h"
#include "db/upgrades.h"
#include "platform/data/database.h"

#include "support/temp_folder.h"

#include <QDir>
#include <QString>
#include <gtest/gtest.h>

// A data folder's database as a start leaves it: the file, every table of
// the schema check and, unless told otherwise, the start-up upgrades.
inline void criaBancoDeLoja(const QString& pasta, bool comAtualizacoes = true)
{
    struct Quieto : db::CheckPanel {
        QString text;
        QString progressText() const override { return text; }
        void setProgressText(const QString& t) override { text = t; }
        void beep() override {}
        void setBusy(bool) override {}
        void critical(const QString& m) override { ADD_FAILURE() << "schema check: " << m.toStdString(); }
        void endProgram() override { ADD_FAILURE() << "the schema check ended the program"; }
    } painel;
    data::Database::create(db::databasePath(pasta));
    ASSERT_EQ(db::Verifica_Base(pasta, painel), db::CheckOutcome::Done);
    if (comAtualizacoes)
        db::runStartupUpgrades(pasta);
}

// A shop's database in a fresh data folder, named by a fresh process state
// (estado().CaminhoDados), with a handle open on it for the test's length.
struct LojaDeTeste {
    LojaDeTeste()
    {
        app::resetEstado();
        pasta = QDir::toNativeSeparators(temp.path()) + QDir::separator();
        criaBancoDeLoja(pasta);
        app::estado().CaminhoDados = pasta;
        db = data::Database::open(db::databasePath(pasta));
    }
    ~LojaDeTeste() { app::resetEstado(); }

    testing_support::TempFolder temp;
    QString pasta;
    data::Database db;
};
