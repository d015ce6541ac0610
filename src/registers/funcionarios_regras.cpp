/*
 * Answers what the employee register needs to know about CatTecnico and about the texts typed for
 * it: which code to offer, whether a login name is taken, whether a password matches, and how a
 * commission or an admission date is shown. The two password functions that read a row go through
 * buscaFuncionario, which makes the row current or raises an error, so their later steps can count
 * on a row. The code searches and the text checks answer with an empty optional instead of an
 * out-of-range code or a half-valid text. Nothing is kept between calls, so each answer reflects
 * the table at that moment.
 */
#include "registers/funcionarios_regras.h"

#include "app/password.h"
#include "platform/data/collation.h"
#include "platform/data/database.h"
#include "platform/data/error.h"
#include "platform/data/recordset.h"
#include "platform/os/format.h"
#include "registers/acessos.h"
#include "app/cadastro_base.h"

#include <QDate>
#include <QRegularExpression>

namespace registers {

namespace {

const QString kTabela = QStringLiteral("CatTecnico");

// The employee's row, current in `tecnico`; 3167 when it is gone.
void buscaFuncionario(data::Recordset& tecnico, long codigo)
{
    // The index comes before the seek, because the value is looked up in the index set here.
    tecnico.setIndex(QStringLiteral("iCódigo"));
    tecnico.seek(u"=", {data::Value(codigo)});
    if (tecnico.noMatch())
        data::raise(data::err::RecordDeleted, kTabela);
}

} // namespace

QString formataCodigoFuncionario(long codigo)
{
    // The width is a minimum: 12 becomes "00012", while a six-digit code would come out whole, not
    // cut.
    return QStringLiteral("%1").arg(codigo, 5, 10, QLatin1Char('0'));
}

// With codes 1, 2, 3 and 5 stored the candidates are 2, 3, 4 and 6, and the lowest one not stored
// is 4. The IS NOT NULL in the inner list matters: a single null there would make NOT IN reject
// every candidate.
std::optional<long> codigoLivreFuncionario(data::Database& db)
{
    // The first code from 2 up that no row holds: 2 itself, or the code
    // after one that has no successor.
    const data::Value livre = db.scalar(QStringLiteral(
        "SELECT MIN(c) FROM (SELECT 2 AS c UNION SELECT Código + 1 FROM CatTecnico WHERE Código >= 1) "
        "WHERE c NOT IN (SELECT Código FROM CatTecnico WHERE Código IS NOT NULL)"));
    if (livre.isNull())
        return std::nullopt;
    const long codigo = long(livre.toDouble());
    // With 2 to 99999 all taken the query still answers, with 100000, so the full table is
    // recognised here.
    if (codigo > LimiteDeFuncionarios)
        return std::nullopt;
    return codigo;
}

std::optional<long> proximoCodigoFuncionario(data::Database& db)
{
    const data::Value maior = db.scalar(QStringLiteral("SELECT MAX(Código) FROM CatTecnico"));
    if (!maior.isNull()) {
        const long codigo = long(maior.toDouble());
        // Holes are left alone while the highest code is below the limit: 1, 2 and 7 give 8, not
        // 3. The lower bound keeps the supervisor's code from being offered when the highest
        // stored code is 0 or less.
        if (codigo < LimiteDeFuncionarios)
            return std::max(codigo + 1, CodigoSupervisor + 1);
    }
    return codigoLivreFuncionario(db);
}

QString mensagemLimiteFuncionarios() { return QStringLiteral("O Cadastro alcançou o Limite de 99999 Fichas"); }

QString mensagemCodigoReservado()
{
    return QStringLiteral("O Código 00001 é reservado ao Supervisor do Sistema !");
}

bool apelidoEmUso(data::Database& db, const QString& apelido, long codigoProprio)
{
    const QString procurado = apelido.trimmed();
    // Rows with a null code count as other employees; the comparison with <> alone would drop
    // them. The names are compared in the loop, not in SQL, so that compareText decides what is
    // equal.
    data::Recordset outros = db.query(
        QStringLiteral("SELECT uApelido FROM CatTecnico WHERE uApelido IS NOT NULL AND (Código IS NULL OR Código <> ?)"),
        {data::Value(codigoProprio)});
    for (; !outros.eof(); outros.moveNext())
        if (data::compareText(outros.value(0).toString().trimmed(), procurado) == 0)
            return true;
    return false;
}

QString mensagemApelidoEmUso()
{
    return QStringLiteral("Este Nome de Acesso já pertence a outro Funcionário !");
}

bool senhaAtualConfere(data::Database& db, long codigo, const QString& digitada)
{
    data::Recordset tecnico = db.openTable(kTabela);
    buscaFuncionario(tecnico, codigo);
    return app::senhaConfere(tecnico, digitada);
}

bool confirmacaoConfere(const QString& nova, const QString& confirmacao)
{
    // Two empty texts agree, so this does not tell whether a password was typed at all.
    return app::normalizaSenha(nova) == app::normalizaSenha(confirmacao);
}

bool gravaNovaSenha(data::Database& db, long codigo, const QString& nova)
{
    return app::gravaComPergunta(
        db,
        [&] {
            // Opened and searched inside the unit of work, so a repeat after the question works on
            // the row as it is then and notices an employee deleted meanwhile.
            data::Recordset tecnico = db.openTable(kTabela);
            buscaFuncionario(tecnico, codigo);
            tecnico.edit();
            app::gravaSenha(tecnico, nova);
            tecnico.update();
        },
        avisoFuncionarioBloqueado());
}

QString mensagemSenhaInvalida() { return QStringLiteral("Senha Inválida !"); }

QString mensagemSenhaNaoConfere()
{
    return QStringLiteral("Nova senha não confere com a digitada anteriormente !");
}

std::optional<QString> formataComissao(const QString& texto)
{
    // At least one digit is required on either side of the comma, so "7," and ",5" pass and ","
    // does not. Signs and points are refused, which keeps "-1" and "1.000" away from parseNumber.
    static const QRegularExpression numero(QStringLiteral("^\\s*(\\d+(,\\d*)?|,\\d+)\\s*$"));
    if (!numero.match(texto).hasMatch())
        return std::nullopt;
    const std::optional<double> valor = data::parseNumber(texto);
    if (!valor)
        return std::nullopt;
    return os::format(*valor, "0.00");
}

QChar filtraComissao(QChar c)
{
    if (c == u'.' || c == u',')
        return u',';
    // Control characters pass so that keys such as Backspace still reach the box.
    if ((c >= u'0' && c <= u'9') || c.unicode() < 32)
        return c;
    return {};
}

std::optional<QString> formataDataAdmissao(const QString& texto)
{
    const QDate data = QDate::fromString(texto.trimmed(), QStringLiteral("dd/MM/yyyy"));
    if (!data.isValid())
        return std::nullopt;
    return data.toString(QStringLiteral("dd/MM/yyyy"));
}

} // namespace registers
