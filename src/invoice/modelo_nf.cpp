#include "invoice/modelo_nf.h"

#include "platform/data/error.h"
#include "platform/os/cp1252.h"
#include "platform/os/folders.h"
#include "platform/os/text_file.h"

#include <QDir>

namespace invoice {

namespace {

[[noreturn]] void falha(int numero, const QString& texto)
{
    throw data::Error(numero, texto);
}

// The scrambling amounts. The record amount comes from the two digits of the
// record number; the position amount cycles over five steps. Both are small,
// so every printable character of the code page can be stored.
int quantiaRegistro(int registro) { return (registro * 7) % 11 + 1; }

// The record number a key names: two ASCII digits, "01" to "82"; any other
// key is refused (5).
int registroDaChave(const QString& chave)
{
    const auto digito = [](QChar c) { return c >= u'0' && c <= u'9'; };
    const int n = chave.size() == 2 && digito(chave[0]) && digito(chave[1])
                      ? (chave[0].unicode() - u'0') * 10 + (chave[1].unicode() - u'0')
                      : 0;
    if (n < 1 || n > RegistrosModelo)
        falha(err::InvalidCall, QStringLiteral("Chave de registro inválida (%1)").arg(chave.left(10)));
    return n;
}

int quantiaPosicao(int posicao) { return posicao % 5; }

bool areaDeItens(int registro) { return registro == 43 || registro == 44; }

int deslocamento(int registro, int posicao)
{
    return quantiaRegistro(registro) + (areaDeItens(registro) ? 0 : quantiaPosicao(posicao));
}

void confereTamanho(const QByteArray& bytes)
{
    if (bytes.size() > MaxLinhaModelo)
        falha(err::Overflow, QStringLiteral("Estouro"));
}

// Text of the positions from..to (1-based) of a record; shorter or empty
// when the record ends before them.
QString posicoes(const QString& registro, int de, int ate)
{
    return registro.mid(de - 1, ate - de + 1);
}

int numeroOuZero(const QString& texto)
{
    bool ok = false;
    const int n = texto.trimmed().toInt(&ok);
    return ok ? n : 0;
}

int numeroInteiro(const QString& texto)
{
    bool ok = false;
    const int n = texto.trimmed().toInt(&ok);
    if (!ok || n < 0)
        falha(13, QStringLiteral("Tipos incompatíveis"));
    return n;
}

// A printed item column needs a whole-number width; one that is not printed
// may leave it blank.
int largura(bool imprime, const QString& texto)
{
    return imprime ? numeroInteiro(texto) : numeroOuZero(texto);
}

} // namespace

QString NomeModeloNF(int modelo)
{
    if (modelo == 0)
        return QStringLiteral("VELPARNF.CFG");
    if (modelo >= 1 && modelo <= UltimoModelo)
        return QStringLiteral("VELPAR%1.CFG").arg(modelo, 2, 10, QLatin1Char('0'));
    return {};
}

QString Arquivo_Modelo_NF(int modelo)
{
    return QDir::toNativeSeparators(QDir(os::programFolder()).filePath(NomeModeloNF(modelo)));
}

QString DecodificaLinhaModelo(const QString& linha, const QString& chave)
{
    const int n = registroDaChave(chave);
    const QByteArray guardada = os::toCp1252(linha);
    confereTamanho(guardada);
    QByteArray registro(guardada.size(), ' ');
    for (int i = 0; i < guardada.size(); ++i) {
        const int codigo = static_cast<unsigned char>(guardada[i]);
        if (codigo == ' ')
            continue;
        const int original = codigo - deslocamento(n, i + 1);
        if (original < 0 || original > 255)
            falha(err::InvalidCall, QStringLiteral("Chamada de procedimento ou argumento inválido"));
        registro[i] = static_cast<char>(original);
    }
    return os::fromCp1252(registro);
}

QString CodificaLinhaModelo(const QString& registro, const QString& chave)
{
    const int n = registroDaChave(chave);
    const QByteArray original = os::toCp1252(registro);
    confereTamanho(original);
    QByteArray guardada(original.size(), ' ');
    for (int i = 0; i < original.size(); ++i) {
        const int codigo = static_cast<unsigned char>(original[i]);
        if (codigo == ' ')
            continue;
        const int deslocado = codigo + deslocamento(n, i + 1);
        if (codigo < 32 || deslocado > 255)
            falha(err::InvalidCall,
                  QStringLiteral("Caractere que não pode ser gravado no modelo (posição %1)").arg(i + 1));
        guardada[i] = static_cast<char>(deslocado);
    }
    return os::fromCp1252(guardada);
}

Registros LeModeloNF(const QString& arquivo)
{
    const QStringList linhas = os::readLines(arquivo);
    if (linhas.size() < RegistrosModelo)
        falha(err::ModeloCurto, QStringLiteral("Entrada após o final do arquivo (%1)").arg(arquivo));
    Registros registros;
    for (int n = 1; n <= RegistrosModelo; ++n)
        registros[n] = DecodificaLinhaModelo(linhas[n - 1], QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')));
    return registros;
}

QString LinhaCampo(const QString& registro) { return posicoes(registro, 1, 2); }

bool ImprimeCampo(const QString& registro) { return posicoes(registro, 4, 4) == QLatin1String("S"); }

int ColunaCampo(const QString& registro) { return numeroOuZero(posicoes(registro, 6, 8)); }

int LarguraCampo(const QString& registro) { return numeroInteiro(posicoes(registro, 10, 11)); }

namespace {

// An item area: first line, print flags from position 4, columns of three
// positions every four from `colunaK`+4 on, widths of two every three from
// `larguraK`+3 on, and the area size at `posicaoArea`.
AreaItens area(const QString& registro, int colunas, int colunaK, int larguraK, int posicaoArea)
{
    AreaItens a;
    a.linha = LinhaCampo(registro);
    a.linhasArea = numeroOuZero(posicoes(registro, posicaoArea, posicaoArea + 1));
    for (int k = 1; k <= colunas; ++k) {
        auto& c = a.colunas[k];
        c.imprime = posicoes(registro, 3 + k, 3 + k) == QLatin1String("S");
        c.coluna = numeroOuZero(posicoes(registro, colunaK + 4 * k, colunaK + 2 + 4 * k));
        c.largura = largura(c.imprime, posicoes(registro, larguraK + 3 * k, larguraK + 1 + 3 * k));
    }
    return a;
}

} // namespace

AreaItens AreaProdutos(const QString& registro43) { return area(registro43, 11, 12, 57, 93); }

AreaItens AreaServicos(const QString& registro44) { return area(registro44, 5, 6, 27, 45); }

} // namespace invoice
