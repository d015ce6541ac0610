// A workstation for the tests of sale recording: saves and reverses sales
// on a shared database file, as the sale window does.
//
// Each opens the file, answers "pronto" and starts on the next input line.
//
//   reserva <file> <count>             reserves <count> sale numbers, one per unit,
//                                      printing each
//   tempestade <file> <count> <seed>   saves <count> sales of 1 to 5 lines with
//                                      instalments, reversing every fourth; prints
//                                      "fim <saved> <reversed> <lock waits> <kept numbers...>"
//   para <file> <step>                 starts a save and stops inside it after step 1
//                                      (number), 2 (lines and stock) or 3 (everything
//                                      but the commit), prints "parado" and waits to
//                                      be killed; step 0 saves whole and prints "salva"
//   executa <file> <sql>               runs one statement and prints "feito"

#include "platform/data/atomic.h"
#include "platform/data/database.h"
#include "platform/data/error.h"
#include "documents/linhas.h"
#include "sales/loja_gravacao.h"
#include "documents/numeracao.h"
#include "sales/venda_gravacao.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QTextStream>
#include <cstdio>
#include <iostream>

namespace {

struct Pronta {
    sales::VendaTela venda;
    sales::CodigoVenda codigo;
    std::vector<sales::Parcela> parcelas;
    QStringList caixa;
};

Pronta prepara(data::Database& db, std::vector<sales::ItemVenda> itens, const QString& codVenda)
{
    Pronta p;
    const long proposto = long(db.scalar(QStringLiteral("SELECT max(Documento) FROM CatVenda")).toInt()) + 1;
    p.venda = loja_gravacao::novaVenda(itens, codVenda, proposto);
    p.codigo = sales::leCodigoVenda(db, codVenda);
    if (p.codigo.qtdeParcelas > 0) {
        p.parcelas = sales::Monta_Parcelas(
            {QDate(2025, 3, 10), p.venda.total, p.venda.documento, p.venda.nomeLoja, p.codigo.planos});
        p.caixa = sales::decideCaixa(p.parcelas, p.codigo.caixa, [] { return true; });
    }
    return p;
}

int reserva(data::Database& db, int quantas)
{
    for (int i = 0; i < quantas; ++i) {
        long numero = 0;
        data::runAtomically(db, [&] { numero = documentos::PegaNumVenda(db, 1); });
        std::cout << numero << '\n';
    }
    std::cout << "fim" << std::endl;
    return 0;
}

int tempestade(data::Database& db, int quantas, quint32 semente)
{
    QRandomGenerator gerador(semente);
    int salvas = 0, estornadas = 0, esperas = 0;
    QStringList mantidas;
    for (int i = 0; i < quantas; ++i) {
        std::vector<sales::ItemVenda> itens;
        const int linhas = 1 + int(gerador.bounded(5));
        for (int l = 0; l < linhas; ++l)
            itens.push_back(loja_gravacao::item(1 + int(gerador.bounded(10)), 1 + int(gerador.bounded(3)),
                                              double(1 + gerador.bounded(5000)) / 100));
        try {
            Pronta p = prepara(db, itens, QStringLiteral("03"));
            long numero = 0;
            QStringList avisos;
            data::runAtomically(db, [&] { numero = sales::gravaVenda(db, p.venda, p.codigo, p.parcelas, p.caixa, avisos); });
            ++salvas;
            if (i % 4 == 3) {
                data::runAtomically(db, [&] { sales::estornaVenda(db, numero); });
                ++estornadas;
            } else {
                mantidas << QString::number(numero);
            }
        } catch (const data::Error& e) {
            if (!data::isLockError(e.number())) {
                std::cout << "falha " << e.message().toStdString() << std::endl;
                return 1;
            }
            ++esperas;   // reported to the user as a lock wait
        }
    }
    std::cout << "fim " << salvas << ' ' << estornadas << ' ' << esperas << ' ' << mantidas.join(QLatin1Char(' ')).toStdString()
              << std::endl;
    return 0;
}

int para(data::Database& db, int passo)
{
    Pronta p = prepara(db, {loja_gravacao::item(1, 2), loja_gravacao::item(2, 3)}, QStringLiteral("03"));
    if (passo == 0) {
        QStringList avisos;
        data::runAtomically(db, [&] { sales::gravaVenda(db, p.venda, p.codigo, p.parcelas, p.caixa, avisos); });
        std::cout << "salva" << std::endl;
        return 0;
    }
    db.beginTrans();
    if (passo < 3) {
        const long numero = documentos::PegaNumVenda(db, p.venda.documento.toLong());
        if (passo == 2) {
            documentos::Apaga_Itens_Venda(db, numero);
            documentos::Grava_Itens_Venda(db, numero, {{1, loja_gravacao::produto(1), 2, 10, {}, {}, {}},
                                                  {2, loja_gravacao::produto(2), 3, 10, {}, {}, {}}},
                                     1, QStringLiteral("V"));
        }
    } else {
        QStringList avisos;
        sales::gravaVenda(db, p.venda, p.codigo, p.parcelas, p.caixa, avisos);
    }
    std::cout << "parado" << std::endl;
    std::string linha;
    std::getline(std::cin, linha);   // killed while waiting here
    db.rollback();
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3)
        return 2;
    try {
        data::Database db = data::Database::open(args[2]);
        // Every workstation has its file open before any of them starts.
        std::cout << "pronto" << std::endl;
        std::string vai;
        std::getline(std::cin, vai);
        if (args[1] == QLatin1String("reserva"))
            return reserva(db, args.value(3).toInt());
        if (args[1] == QLatin1String("tempestade"))
            return tempestade(db, args.value(3).toInt(), args.value(4).toUInt());
        if (args[1] == QLatin1String("para"))
            return para(db, args.value(3).toInt());
        if (args[1] == QLatin1String("executa")) {   // one statement, committed
            db.execute(args.value(3));
            std::cout << "feito" << std::endl;
            return 0;
        }
    } catch (const data::Error& e) {
        std::cout << "falha " << e.message().toStdString() << std::endl;
        return 1;
    } catch (const documentos::Recusa& r) {
        std::cout << "recusa " << r.texto.toStdString() << std::endl;
        return 1;
    }
    return 2;
}
