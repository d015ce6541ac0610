#pragma once

#include <QString>
#include <QStringList>
#include <array>

// Invoice layout models: where each field of an invoice goes on a
// pre-printed form. Each of the twelve models (0 to 11) is a file beside the
// program, 82 lines in Windows-1252 ended by CR LF, line n holding layout
// record n in scrambled form. The program only reads these files; the
// encoder tool (tools/modelos_nf) writes them from plain layouts.
namespace invoice {

inline constexpr int RegistrosModelo = 82;   // layout records per model
inline constexpr int MaxLinhaModelo = 254;   // characters of a stored line
inline constexpr int UltimoModelo = 11;

// Error numbers raised by the layout functions.
namespace err {
inline constexpr int InvalidCall = 5;   // a character that does not descramble
inline constexpr int Overflow = 6;      // a stored line of 255 characters or more
inline constexpr int ModeloCurto = 62;  // a model file with fewer than 82 lines
} // namespace err

// "VELPARNF.CFG" for model 0, "VELPAR01.CFG" to "VELPAR11.CFG" for the others;
// empty for any other number.
QString NomeModeloNF(int modelo);

// The full path of a model's file in the program folder.
QString Arquivo_Modelo_NF(int modelo);

// The layout record held by one stored line. The key is the record number in
// two digits ("01" to "82"). Blanks stay blanks; every other character is
// shifted back by an amount of the record and, except in the item-area
// records 43 and 44, by an amount of its position. Throws data::Error 5 on a
// key that is not "01" to "82", 6 on a line of 255 characters or more and 5
// on a character that falls outside the code page.
QString DecodificaLinhaModelo(const QString& linha, const QString& chave);

// The stored line of a layout record: the inverse of DecodificaLinhaModelo.
// Throws data::Error 5 on a key that is not "01" to "82", 6 on a record of
// 255 characters or more and 5 on a
// character that cannot be stored (a control character, one outside the
// code page, or one that would shift past its end).
QString CodificaLinhaModelo(const QString& registro, const QString& chave);

// The 82 records of a model file, indexed 1 to 82 (index 0 unused). Throws
// data::Error: those of os::readLines, 62 when the file holds fewer than 82
// lines, and those of DecodificaLinhaModelo.
using Registros = std::array<QString, RegistrosModelo + 1>;
Registros LeModeloNF(const QString& arquivo);

// Fields of the common layout record.
QString LinhaCampo(const QString& registro);     // positions 1-2
bool ImprimeCampo(const QString& registro);      // position 4 is "S"
int ColunaCampo(const QString& registro);        // positions 6-8; not a number → 0
// Positions 10-11; throws data::Error 13 when they are not a whole number.
int LarguraCampo(const QString& registro);

// Item-area records: 43 (products, columns 1 to 11) and 44 (services,
// columns 1 to 5).
struct AreaItens {
    QString linha;          // first line, as LinhaCampo
    int linhasArea = 0;     // LinhasArea
    struct Coluna {
        bool imprime = false;
        int coluna = 0;
        int largura = 0;
    };
    std::array<Coluna, 12> colunas{};   // 1-based
};
AreaItens AreaProdutos(const QString& registro43);
AreaItens AreaServicos(const QString& registro44);

} // namespace invoice
