// Writes an invoice layout model file from its plain layout.
//
//   quelvo-codifica-modelo <layout.txt> <VELPARnn.CFG>
//
// The plain layout is UTF-8 text: lines beginning with "#" are comments,
// every other line is one layout record, in order, 82 of them. The model file
// gets each record scrambled under its record number, in Windows-1252, lines
// ended by CR LF.

#include "invoice/modelo_nf.h"
#include "platform/data/error.h"
#include "platform/os/text_file.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "uso: %s <leiaute.txt> <modelo.CFG>\n", argv[0]);
        return 2;
    }
    QFile fonte(args[1]);
    if (!fonte.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(args[1]), qPrintable(fonte.errorString()));
        return 1;
    }
    QStringList registros;
    for (const QString& linha : os::splitLines(QString::fromUtf8(fonte.readAll())))
        if (!linha.startsWith(QLatin1Char('#')))
            registros << linha;
    while (!registros.isEmpty() && registros.last().isEmpty())
        registros.removeLast();
    if (registros.size() != invoice::RegistrosModelo) {
        std::fprintf(stderr, "%s: %lld registros; o modelo tem %d\n", qPrintable(args[1]),
                     static_cast<long long>(registros.size()), invoice::RegistrosModelo);
        return 1;
    }
    try {
        QStringList guardadas;
        for (int n = 1; n <= invoice::RegistrosModelo; ++n)
            guardadas << invoice::CodificaLinhaModelo(registros[n - 1],
                                                      QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')));
        os::writeLines(args[2], guardadas);
    } catch (const data::Error& e) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(args[1]), qPrintable(e.message()));
        return 1;
    }
    return 0;
}
