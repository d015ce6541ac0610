/*
 * Gives each test its own shop database: SetUp copies a prepared model file into the test's data
 * folder, opens the copy as db and points the shared application state at that folder. A derived
 * fixture that overrides SetUp has to call this one before it touches db, which TearDown closes
 * again.
 */
#pragma once

#include "app/app_fixture.h"
#include "app/estado.h"
#include "app/shop_database.h"
#include "db/schema_check.h"
#include "sales/loja_gravacao.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <ostream>

// GoogleTest finds this overload by argument lookup, so a failed comparison shows quoted text
// instead of a list of characters.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

// A data folder with the test shop, opened, and the master user logged in.
class LojaDeVendas : public AppFolders {
protected:
    void SetUp() override
    {
        pasta_ = QDir(home()).filePath(QStringLiteral("dados")) + QDir::separator();
        QDir().mkpath(pasta_);
        // The shop is built once per test run and copied for each test.
        static QTemporaryDir modelo;
        // The initialiser runs in the first SetUp only, and needs modelo declared above it.
        static const bool pronto = [] {
            const QString pasta = modelo.path() + QDir::separator();
            criaBancoDeLoja(pasta);
            auto banco = data::Database::open(db::databasePath(pasta));
            loja_gravacao::preparaLoja(banco);
            return true;
        }();
        ASSERT_TRUE(pronto);
        // QFile::copy refuses to overwrite, so a database already in pasta_ stops the test here.
        ASSERT_TRUE(QFile::copy(db::databasePath(modelo.path() + QDir::separator()), db::databasePath(pasta_)));
        db = data::Database::open(db::databasePath(pasta_));
        app::estado().CaminhoDados = pasta_;
        app::estado().CodUsuario = 1;
        app::estado().config.NFImprimeAposVenda = QStringLiteral("N");
        app::estado().config.VNFComp = QStringLiteral("N");
    }
    void TearDown() override { db.close(); }

    QString caminhoBanco() const { return db::databasePath(pasta_); }
    QMap<QString, QStringList> retrato() { return loja_gravacao::retrato(db); }
    double estoque(const QString& p, long loja = 1) { return loja_gravacao::estoque(db, p, loja); }

    data::Database db;
    QString pasta_;
};
