/*
 * Gives the admin tests two kinds of help: table snapshots and keyboard input. A test takes one
 * snapshot before an operation and one after, compares them for equality, and has the differences
 * spelled out when they don't match. Key presses go to whichever widget holds the focus, so the
 * window must be activated first.
 */
#pragma once

#include "app/shop_database.h"

#include "platform/data/recordset.h"
#include "platform/ui/testing.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMap>
#include <QTest>
#include <QWidget>
#include <ostream>

// Texts in test messages as text.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

// A whole table as rows of field → value, in stored order, for comparing
// tables before and after.
inline std::vector<QMap<QString, QString>> tabelaInteira(data::Database& db, const QString& tabela)
{
    std::vector<QMap<QString, QString>> linhas;
    data::Recordset rs = db.openTable(tabela);
    for (; !rs.eof(); rs.moveNext()) {
        QMap<QString, QString> linha;
        for (int i = 0; i < rs.fieldCount(); ++i)
            linha.insert(rs.fieldName(i), rs.value(i).debugText());
        linhas.push_back(linha);
    }
    return linhas;
}

// The fields in which two rows of tabelaInteira() differ, for messages.
inline std::string diferencas(const std::vector<QMap<QString, QString>>& a, const std::vector<QMap<QString, QString>>& b)
{
    QStringList out;
    // Tables of 30 and 20 rows give "30 linhas contra 20", then rows 0 to 19 are compared. Rows
    // pair by position, so one deleted near the top makes later ones differ too.
    if (a.size() != b.size())
        out << QStringLiteral("%1 linhas contra %2").arg(a.size()).arg(b.size());
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        for (auto it = a[i].cbegin(); it != a[i].cend(); ++it)
            if (b[i].value(it.key()) != it.value())
                out << QStringLiteral("linha %1 %2: %3 / %4").arg(i).arg(it.key(), it.value(), b[i].value(it.key()));
    return out.join(QStringLiteral("; ")).toStdString();
}

// Keyboard helpers for a window shown and active.
struct Teclado {
    static QWidget* foco() { return QApplication::focusWidget(); }
    static QString nomeDoFoco() { return foco() ? foco()->objectName() : QStringLiteral("(nenhum)"); }
    static void tecla(int key, Qt::KeyboardModifiers mod = Qt::NoModifier)
    {
        QTest::keyClick(foco(), Qt::Key(key), mod);
        QCoreApplication::processEvents();
    }
    static void digita(const QString& t)
    {
        // The focus is looked up once, so the whole text goes to the same widget even if focus
        // moves meanwhile.
        QTest::keyClicks(foco(), t);
        QCoreApplication::processEvents();
    }
    static void ativa(QWidget* janela)
    {
        janela->show();
        // Without an active window QApplication::focusWidget() is null and keys have no target.
        QApplication::setActiveWindow(janela);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
};
