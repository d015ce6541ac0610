#include "graficos/grafico.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLibrary>
#include <stdexcept>

namespace graficos {

namespace {

using Fabrica = Grafico* (*)(QWidget*);

// The charts library's entry point, the library loaded the first time and
// kept loaded; a failed load is tried again at the next chart.
Fabrica fabrica()
{
    static Fabrica carregada = nullptr;
    if (carregada)
        return carregada;
    // Beside the program, where it is installed; else where the build left
    // it, for the tests and the benchmarks run from their own folders.
    const QString nome = QStringLiteral(QUELVO_GRAFICOS_ARQUIVO);
    QStringList pastas;
    if (QCoreApplication::instance())
        pastas << QCoreApplication::applicationDirPath();
    pastas << QStringLiteral(QUELVO_GRAFICOS_PASTA);
    QString motivo;
    for (const QString& pasta : pastas) {
        const QString arquivo = QDir(pasta).filePath(nome);
        if (!QFile::exists(arquivo))
            continue;
        QLibrary biblioteca(arquivo);
        if (auto f = reinterpret_cast<Fabrica>(biblioteca.resolve("quelvo_cria_grafico"))) {
            carregada = f;   // the library stays loaded: QLibrary unloads only when asked
            return carregada;
        }
        motivo = biblioteca.errorString();
    }
    throw std::runtime_error(
        QStringLiteral("Não foi possível carregar a biblioteca de gráficos %1: %2")
            .arg(nome, motivo.isEmpty() ? QStringLiteral("arquivo não encontrado") : motivo)
            .toStdString());
}

} // namespace

std::unique_ptr<Grafico> criaGrafico(QWidget* pai) { return std::unique_ptr<Grafico>(fabrica()(pai)); }

} // namespace graficos
