#pragma once

// Sales that another workstation saves again and again while a walk reads
// them joined to their lines: the tables, the save, and what a walk must
// show of each sale.

#include "platform/data/database.h"

#include <QList>
#include <QMap>
#include <QStringList>
#include <algorithm>
#include <gtest/gtest.h>

namespace saved_sales {

// Headers CatVenda (Documento, CodCli, Total, Versao) and lines
// CatVendaProd (Documento, Linha, Preço, Versao), the lines indexed by
// `lineIndex` (their columns), and a table Salva whose every row inserted
// saves a sale: a new version of its header, its lines (2 to 4 of them,
// by version) deleted and written again under new row ids.
inline void createTables(data::Database& db, const QString& lineIndex)
{
    db.execute(QStringLiteral("CREATE TABLE CatVenda (Documento LONG_INT, CodCli LONG_INT, Total DOUBLE, Versao LONG_INT)"));
    db.execute(QStringLiteral("CREATE UNIQUE INDEX \"CatVenda$Documento\" ON CatVenda (Documento)"));
    db.execute(QStringLiteral("CREATE TABLE CatVendaProd (Documento LONG_INT, Linha LONG_INT, Preço DOUBLE, Versao LONG_INT)"));
    db.execute(QStringLiteral("CREATE INDEX \"CatVendaProd$Documento\" ON CatVendaProd (%1)").arg(lineIndex));
    db.execute(QStringLiteral("CREATE TABLE Salva (Documento LONG_INT)"));
    db.execute(QStringLiteral(
        "CREATE TRIGGER \"Salva$venda\" AFTER INSERT ON Salva BEGIN "
        " UPDATE CatVenda SET Versao = Versao + 1, Total = ((Versao + 1) * 37 + Documento) % 400 / 4.0 "
        "  WHERE Documento = NEW.Documento; "
        " DELETE FROM CatVendaProd WHERE Documento = NEW.Documento; "
        " INSERT INTO CatVendaProd (Documento, Linha, Preço, Versao) "
        "  SELECT v.Documento, n.i, (v.Versao * 13 + n.i * 7) % 90 / 4.0, v.Versao FROM CatVenda v, "
        "  (SELECT 1 AS i UNION ALL SELECT 2 UNION ALL SELECT 3 UNION ALL SELECT 4) n "
        "  WHERE v.Documento = NEW.Documento AND n.i <= 2 + v.Versao % 3; "
        " DELETE FROM Salva; "
        "END"));
}

// A sale as a walk showed it: its header's version and, for each of its
// rows, its line's version and number.
struct SaleSeen {
    QList<qint64> headerVersions;
    QList<qint64> lineVersions;
    QList<qint64> lines;
};

inline std::string numbersText(const QList<qint64>& numbers)
{
    QStringList parts;
    for (qint64 n : numbers)
        parts << QString::number(n);
    return parts.join(QLatin1Char(',')).toStdString();
}

// The sales that do not show once with all the lines of the version of
// their header, the first three of them reported.
inline int wrongSales(const QMap<qint64, SaleSeen>& sales)
{
    int wrong = 0;
    for (auto it = sales.cbegin(); it != sales.cend(); ++it) {
        const SaleSeen& s = it.value();
        const qint64 version = s.headerVersions.front();
        QList<qint64> lines = s.lines;
        std::sort(lines.begin(), lines.end());
        QList<qint64> whole;
        for (qint64 n = 1; n <= 2 + version % 3; ++n)
            whole << n;
        const bool ok = s.headerVersions.count(version) == s.headerVersions.size()
                        && s.lineVersions.count(version) == s.lineVersions.size() && lines == whole;
        if (!ok && ++wrong <= 3)
            ADD_FAILURE() << "sale " << it.key() << " of versions " << numbersText(s.headerVersions) << " shows lines "
                          << numbersText(s.lines) << " of versions " << numbersText(s.lineVersions);
    }
    return wrong;
}

} // namespace saved_sales
