/*
 * Translates the text of a saved filter or ordering into SQL for the correction's join. Leitor
 * cuts the text into symbols, one ahead of the parser. Tradutor first runs through all of them to
 * apply the limits and pair the parentheses, then parses from the start with a second Leitor,
 * descending from expressao to coluna and writing the SQL on the way. Literals go to a list of
 * bound values and columns are rewritten from the catalogue. Whatever the grammar does not know
 * throws a Recusa, which traduz turns into a result carrying the reason.
 */
#include "registers/produtos_filtro.h"

#include "db/catalogue.h"
#include "platform/data/collation.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <optional>
#include <vector>

namespace registers {

namespace {

// The tables of the correction's join, under the names the join gives them.
struct TabelaDoJunto {
    // The name a filter uses for the table, and the one juncao tests for; `tabela` is the name
    // looked up in the catalogue. They differ for CatTipoProd, which the join may hold twice.
    QString nome;
    QString tabela;
};
const QList<TabelaDoJunto>& tabelasDoJunto()
{
    // The order counts: coluna searches from the top, so a bare name found in CatItem is settled
    // there.
    static const QList<TabelaDoJunto> t = {
        {QStringLiteral("CatItem"), QStringLiteral("CatItem")},
        {QStringLiteral("CatFicha"), QStringLiteral("CatFicha")},
        {QStringLiteral("CatTipoProd_1"), QStringLiteral("CatTipoProd")},
        {QStringLiteral("CatTipoProd_2"), QStringLiteral("CatTipoProd")},
        {QStringLiteral("CatEstoque"), QStringLiteral("CatEstoque")},
    };
    return t;
}

// Field names of a catalogued table (upgrade columns included), by their
// folded name.
QHash<QString, QString> camposDe(const QString& tabela)
{
    // The key is folded for the search and the value keeps the catalogue's spelling, which is what
    // goes into the SQL.
    QHash<QString, QString> campos;
    if (const data::TableDef* t = db::findTable(tabela))
        for (const data::FieldDef& f : t->fields)
            campos.insert(f.name.toCaseFolded(), f.name);
    for (const auto* lista : {&db::upgradeColumns(), &db::addFieldColumns()})
        for (const db::AddedColumn& c : *lista)
            if (c.table.compare(tabela, Qt::CaseInsensitive) == 0)
                campos.insert(c.field.name.toCaseFolded(), c.field.name);
    return campos;
}

// Fim is what the reader gives once the text is used up, however often it is asked again.
enum class Tipo { Fim, Nome, Texto, Numero, Data, Simbolo };

struct Simbolo {
    Tipo tipo = Tipo::Fim;
    QString texto;    // names as written (brackets removed), symbols, text
    // Tells [Not], a column, from NOT, a keyword: a bracketed name is never taken as a word of the
    // grammar.
    bool entreColchetes = false;
};

// Thrown from any depth of the reader or the parser to give up the whole translation; `motivo` is
// worded for the user.
struct Recusa {
    QString motivo;
};

// Holds one symbol of lookahead. The constructor already reads the first one, so atual() is valid
// at once, and a bad first symbol throws from there.
class Leitor {
public:
    explicit Leitor(const QString& s) : s_(s) { avanca(); }

    const Simbolo& atual() const { return atual_; }
    // Returns the current symbol and reads the next, so a fault in the text is thrown when the
    // symbol before it is taken. The count then equals the index of the new current symbol in
    // Tradutor::simbolos_, as both readers run over the same text.
    Simbolo toma()
    {
        Simbolo s = atual_;
        avanca();
        ++tomados_;
        return s;
    }
    // How many symbols were taken so far: the place of the current one.
    int posicao() const { return tomados_; }
    bool palavra(const char* p) const
    {
        return atual_.tipo == Tipo::Nome && !atual_.entreColchetes
               && atual_.texto.compare(QLatin1String(p), Qt::CaseInsensitive) == 0;
    }
    bool simbolo(const char* p) const { return atual_.tipo == Tipo::Simbolo && atual_.texto == QLatin1String(p); }

private:
    // Reads one symbol from i_ and leaves i_ just past it. The order of the tests matters: comment
    // marks come before the single characters they are made of, and operators of two characters
    // before those of one.
    void avanca()
    {
        while (i_ < s_.size() && s_.at(i_).isSpace())
            ++i_;
        if (i_ >= s_.size()) {
            atual_ = {};
            return;
        }
        const QChar c = s_.at(i_);
        // Quoted texts and bracketed names are consumed whole further down, so a "--" or ";"
        // inside them does not reach these tests.
        const QStringView resto = QStringView(s_).mid(i_);
        if (resto.startsWith(u"--") || resto.startsWith(u"/*") || resto.startsWith(u"*/"))
            throw Recusa{QStringLiteral("comentário")};
        if (c == u';')
            throw Recusa{QStringLiteral("mais de um comando")};
        if (c == u'\'' || c == u'"') {
            QString t;
            ++i_;
            for (;;) {
                if (i_ >= s_.size())
                    throw Recusa{QStringLiteral("texto sem fim")};
                if (s_.at(i_) == c) {
                    // A doubled quote stands for one quote within the text: 'D''Ouro' is read as
                    // D'Ouro. The other kind of quote needs no doubling.
                    if (i_ + 1 < s_.size() && s_.at(i_ + 1) == c) {
                        t += c;
                        i_ += 2;
                        continue;
                    }
                    ++i_;
                    break;
                }
                t += s_.at(i_++);
            }
            atual_ = {Tipo::Texto, t, false};
            return;
        }
        // Only the two # marks are checked here; literal decides whether what lies between them is
        // a date.
        if (c == u'#') {
            const int fim = s_.indexOf(u'#', i_ + 1);
            if (fim < 0)
                throw Recusa{QStringLiteral("data sem fim")};
            atual_ = {Tipo::Data, s_.mid(i_ + 1, fim - i_ - 1).trimmed(), false};
            i_ = fim + 1;
            return;
        }
        if (c == u'[') {
            // Everything up to the first ] belongs to the name, so spaces and keywords are allowed
            // in it.
            const int fim = s_.indexOf(u']', i_ + 1);
            if (fim < 0)
                throw Recusa{QStringLiteral("nome sem fim")};
            atual_ = {Tipo::Nome, s_.mid(i_ + 1, fim - i_ - 1), true};
            i_ = fim + 1;
            return;
        }
        // Digits and points are gathered loosely: "1.2.3" becomes one number symbol, which literal
        // then refuses.
        if (c.isDigit() || (c == u'.' && i_ + 1 < s_.size() && s_.at(i_ + 1).isDigit())) {
            const int ini = i_;
            while (i_ < s_.size() && (s_.at(i_).isDigit() || s_.at(i_) == u'.'))
                ++i_;
            atual_ = {Tipo::Numero, s_.mid(ini, i_ - ini), false};
            return;
        }
        if (c.isLetter() || c == u'_') {
            const int ini = i_;
            // isLetterOrNumber takes accented letters, so PreçoVenda1 is a single name without
            // brackets.
            while (i_ < s_.size() && (s_.at(i_).isLetterOrNumber() || s_.at(i_) == u'_'))
                ++i_;
            atual_ = {Tipo::Nome, s_.mid(ini, i_ - ini), false};
            return;
        }
        // Tried before the single characters, else "<=" would be cut into "<" and "=" and the
        // comparison would fail to parse.
        for (const char* op : {"<>", "<=", ">=", "!="}) {
            if (resto.startsWith(QLatin1String(op))) {
                atual_ = {Tipo::Simbolo, QString::fromLatin1(op), false};
                i_ += 2;
                return;
            }
        }
        if (QStringLiteral("=<>(),.+-*/").contains(c)) {
            atual_ = {Tipo::Simbolo, QString(c), false};
            ++i_;
            return;
        }
        // Whatever no test above recognised is refused, so a new kind of symbol has to be added
        // here on purpose.
        throw Recusa{QStringLiteral("caractere '%1' não permitido").arg(c)};
    }

    QString s_;
    int i_ = 0;
    int tomados_ = 0;
    Simbolo atual_;
};

// The limits of a saved filter: the query engine refuses deeper or longer
// conditions, and a filter past them is refused here with the rest.
constexpr int kMaiorFiltro = 4000;       // characters
constexpr int kMaisParenteses = 40;      // levels
constexpr int kMaisNiveis = 40;          // levels of NOT and parentheses together
constexpr int kMaisSimbolos = 1000;

// A recursive descent parser whose call order gives the precedence: expressao for OR, conjuncao
// for AND, negacao for NOT, then predicado, valor and termo. Each object serves one translation,
// since condicao and ordem use up the reader.
class Tradutor {
public:
    explicit Tradutor(const QString& texto) : l_(texto)
    {
        if (texto.size() > kMaiorFiltro)
            throw Recusa{QStringLiteral("filtro longo demais")};
        // Every symbol once, ahead: where each parenthesis closes and what
        // follows it, so the parser never reads a part twice.
        Leitor leitor(texto);
        std::vector<int> abertos;
        while (leitor.atual().tipo != Tipo::Fim) {
            // Checked before adding, so 1000 symbols pass and the next one is refused.
            if (int(simbolos_.size()) >= kMaisSimbolos)
                throw Recusa{QStringLiteral("filtro longo demais")};
            simbolos_.push_back(leitor.toma());
            // Grows together with simbolos_, so one index serves both lists.
            fecha_.push_back(-1);
            const Simbolo& s = simbolos_.back();
            if (s.tipo == Tipo::Simbolo && s.texto == u"(") {
                abertos.push_back(int(simbolos_.size()) - 1);
                if (int(abertos.size()) > kMaisParenteses)
                    throw Recusa{QStringLiteral("parênteses demais")};
            } else if (s.tipo == Tipo::Simbolo && s.texto == u")" && !abertos.empty()) {
                // In "(a) = (b)" the symbols are numbered from 0, so fecha_[0] becomes 2 and
                // fecha_[4] becomes 6. An unclosed parenthesis keeps -1, and a stray closing one
                // is left for the parser to refuse.
                fecha_[size_t(abertos.back())] = int(simbolos_.size()) - 1;
                abertos.pop_back();
            }
        }
    }

    // The values were collected in the order their ? marks were written, which is the order they
    // are bound in. Without the call to fim, a valid beginning followed by leftovers would be
    // accepted.
    FiltroTraduzido condicao()
    {
        FiltroTraduzido r;
        r.sql = expressao();
        fim();
        r.aceito = true;
        r.valores = std::move(valores_);
        r.tabelas = tabelas_;
        return r;
    }

    // Takes columns with an optional ASC or DESC and nothing else: no expressions and no literals,
    // so the result carries no values.
    FiltroTraduzido ordem()
    {
        FiltroTraduzido r;
        QStringList partes;
        for (;;) {
            QString p = coluna();
            if (l_.palavra("ASC"))
                l_.toma(), p += QStringLiteral(" ASC");
            else if (l_.palavra("DESC"))
                l_.toma(), p += QStringLiteral(" DESC");
            partes << p;
            if (!l_.simbolo(","))
                break;
            l_.toma();
        }
        fim();
        r.aceito = true;
        r.sql = partes.join(QStringLiteral(", "));
        r.tabelas = tabelas_;
        return r;
    }

private:
    // One level deeper while it lives: every NOT and every parenthesis,
    // of a condition or of a value, counts against the one limit.
    class Nivel {
    public:
        // Refuses the level past kMaisNiveis, which bounds the recursion of the parser. When it
        // throws, the destructor does not run and the count stays raised; that is harmless because
        // the Recusa ends the translation.
        explicit Nivel(int& nivel) : nivel_(nivel)
        {
            if (++nivel_ > kMaisNiveis)
                throw Recusa{QStringLiteral("aninhamento demais")};
        }
        ~Nivel() { --nivel_; }
        Nivel(const Nivel&) = delete;
        Nivel& operator=(const Nivel&) = delete;

    private:
        int& nivel_;
    };

    // Demands that the whole text was used; a second ")" in "(a = 1))" is refused here.
    void fim()
    {
        if (l_.atual().tipo != Tipo::Fim)
            throw Recusa{QStringLiteral("'%1' inesperado").arg(l_.atual().texto)};
    }
    void espera(const char* s)
    {
        if (!l_.simbolo(s))
            throw Recusa{QStringLiteral("esperado '%1'").arg(QLatin1String(s))};
        l_.toma();
    }

    // The words are written back in their original order and with their parentheses, so the
    // database groups the condition just as this parser did.
    QString expressao()
    {
        QString r = conjuncao();
        while (l_.palavra("OR")) {
            l_.toma();
            r += QStringLiteral(" OR ") + conjuncao();
        }
        return r;
    }
    QString conjuncao()
    {
        QString r = negacao();
        while (l_.palavra("AND")) {
            l_.toma();
            r += QStringLiteral(" AND ") + negacao();
        }
        return r;
    }
    QString negacao()
    {
        if (l_.palavra("NOT")) {
            l_.toma();
            // The level lasts until the return expression is complete, so in NOT NOT NOT x three
            // levels are open at once.
            const Nivel nivel(nivel_);
            return QStringLiteral("NOT ") + negacao();
        }
        return predicado();
    }

    // A parenthesis opens a value when an operator follows its closing one,
    // else a condition.
    QString predicado()
    {
        // "(a + 1) > 5" opens a value, since > follows the closing parenthesis, while "(a = 1) AND
        // b" opens a condition. Deciding ahead spares a trial parse that would have to undo the
        // values and tables it collected.
        if (l_.simbolo("(") && !operadorDepoisDe(l_.posicao())) {
            l_.toma();
            const Nivel nivel(nivel_);
            QString dentro = expressao();
            espera(")");
            return u'(' + dentro + u')';
        }
        QString esquerda = valor();
        bool nao = false;
        if (l_.palavra("NOT")) {
            l_.toma();
            nao = true;
            // After a value, NOT is accepted only in front of these three words; a NOT before a
            // whole condition is handled by negacao.
            if (!l_.palavra("LIKE") && !l_.palavra("IN") && !l_.palavra("BETWEEN"))
                throw Recusa{QStringLiteral("NOT fora de lugar")};
        }
        const QString n = nao ? QStringLiteral(" NOT") : QString();
        if (l_.palavra("LIKE")) {
            l_.toma();
            if (l_.atual().tipo != Tipo::Texto)
                throw Recusa{QStringLiteral("LIKE sem texto")};
            // The pattern becomes a bound value like other texts, after likeFromWildcards has
            // rewritten it for LIKE. A column or a number is refused as a pattern.
            valores_.push_back(data::likeFromWildcards(l_.toma().texto));
            return esquerda + n + QStringLiteral(" LIKE ? ESCAPE '\\'");
        }
        if (l_.palavra("IN")) {
            l_.toma();
            espera("(");
            QStringList itens;
            for (;;) {
                // Items are literals, so a column or a nested query is refused, and so is an empty
                // list, where literal meets the closing parenthesis.
                itens << literal();
                if (!l_.simbolo(","))
                    break;
                l_.toma();
            }
            espera(")");
            return esquerda + n + QStringLiteral(" IN (") + itens.join(QStringLiteral(", ")) + u')';
        }
        if (l_.palavra("BETWEEN")) {
            l_.toma();
            // Parsed into a variable of its own, so the values of the lower limit are stored
            // before those of the upper one. valor stops at AND, which leaves this AND to BETWEEN
            // and not to conjuncao.
            QString de = valor();
            if (!l_.palavra("AND"))
                throw Recusa{QStringLiteral("BETWEEN sem AND")};
            l_.toma();
            return esquerda + n + QStringLiteral(" BETWEEN ") + de + QStringLiteral(" AND ") + valor();
        }
        if (nao)
            throw Recusa{QStringLiteral("NOT fora de lugar")};
        if (l_.palavra("IS")) {
            l_.toma();
            QString r = esquerda + QStringLiteral(" IS ");
            if (l_.palavra("NOT"))
                l_.toma(), r += QStringLiteral("NOT ");
            if (!l_.palavra("NULL"))
                throw Recusa{QStringLiteral("IS sem NULL")};
            l_.toma();
            return r + QStringLiteral("NULL");
        }
        for (const char* op : {"=", "<>", "!=", "<", "<=", ">", ">="}) {
            if (l_.simbolo(op)) {
                l_.toma();
                // Both spellings of "not equal" leave as <>.
                const QString o = QString::fromLatin1(op) == u"!=" ? QStringLiteral("<>") : QString::fromLatin1(op);
                // One comparison per predicate: in "a = b = c" the second = is left over and
                // refused further up.
                return esquerda + u' ' + o + u' ' + valor();
            }
        }
        return esquerda;   // a Yes/No column alone
    }

    // Whether an operator follows the parenthesis that symbol `abre` opens.
    bool operadorDepoisDe(int abre) const
    {
        // The position must be that of an opening parenthesis; one that is never closed has -1 and
        // counts as having no operator after it.
        const int fecha = abre >= 0 && abre < int(fecha_.size()) ? fecha_[size_t(abre)] : -1;
        if (fecha < 0 || fecha + 1 >= int(simbolos_.size()))
            return false;
        const Simbolo& s = simbolos_[size_t(fecha) + 1];
        if (s.tipo == Tipo::Simbolo) {
            for (const char* op : {"=", "<>", "!=", "<", "<=", ">", ">=", "+", "-", "*", "/"})
                if (s.texto == QLatin1String(op))
                    return true;
            return false;
        }
        if (s.tipo != Tipo::Nome || s.entreColchetes)
            return false;
        // AND and OR are absent on purpose of the rule: they join conditions, so a parenthesis
        // before them is read as a condition.
        for (const char* p : {"LIKE", "IN", "BETWEEN", "IS", "NOT"})
            if (s.texto.compare(QLatin1String(p), Qt::CaseInsensitive) == 0)
                return true;
        return false;
    }

    // Writes the operators in the order read, without grouping them; in "a + b * c" the database
    // applies the precedence.
    QString valor()
    {
        QString r = termo();
        while (l_.simbolo("+") || l_.simbolo("-") || l_.simbolo("*") || l_.simbolo("/")) {
            const QString op = l_.toma().texto;
            r += u' ' + op + u' ' + termo();
        }
        return r;
    }

    QString termo()
    {
        if (l_.simbolo("(")) {
            l_.toma();
            const Nivel nivel(nivel_);
            QString v = valor();
            espera(")");
            return u'(' + v + u')';
        }
        if (l_.simbolo("-")) {
            l_.toma();
            // A minus is a sign only in front of a number: -5 is bound as the value -5, while a
            // minus before a column or a parenthesis is refused.
            if (l_.atual().tipo != Tipo::Numero)
                throw Recusa{QStringLiteral("'-' fora de lugar")};
            return literal(true);
        }
        if (l_.atual().tipo == Tipo::Nome && !l_.atual().entreColchetes) {
            // These words reach the parser as names, so they are tested before coluna, which would
            // look for a field called TRUE. In brackets they are columns.
            for (const char* p : {"TRUE", "FALSE", "NULL", "YES", "NO"})
                if (l_.palavra(p))
                    return literal();
        }
        if (l_.atual().tipo == Tipo::Nome)
            return coluna();
        return literal();
    }

    // Takes one symbol and either stores it as a bound value, returning ?, or writes one of the
    // fixed constants. Text from the filter is not copied into the SQL here.
    QString literal(bool negativo = false)
    {
        const Simbolo s = l_.toma();
        switch (s.tipo) {
        case Tipo::Texto:
            valores_.push_back(s.texto);
            return QStringLiteral("?");
        case Tipo::Numero: {
            bool ok = false;
            const double v = s.texto.toDouble(&ok);
            if (!ok)
                throw Recusa{QStringLiteral("número '%1' inválido").arg(s.texto)};
            valores_.push_back(negativo ? -v : v);
            return QStringLiteral("?");
        }
        case Tipo::Data: {
            // The month comes first: #3/5/2024# is the fifth of March and is bound as the text
            // 2024-03-05. An impossible date such as #2/30/2024# is refused.
            const QDate d = QDate::fromString(s.texto, QStringLiteral("M/d/yyyy"));
            if (!d.isValid())
                throw Recusa{QStringLiteral("data '%1' inválida").arg(s.texto)};
            valores_.push_back(d.toString(Qt::ISODate));
            return QStringLiteral("?");
        }
        case Tipo::Nome:
            if (!s.entreColchetes) {
                const QString p = s.texto.toUpper();
                // Yes/No words become -1 and 0 in the SQL, and not bound values.
                if (p == u"TRUE" || p == u"YES")
                    return QStringLiteral("-1");
                if (p == u"FALSE" || p == u"NO")
                    return QStringLiteral("0");
                if (p == u"NULL")
                    return QStringLiteral("NULL");
            }
            throw Recusa{QStringLiteral("'%1' não é um valor").arg(s.texto)};
        default:
            throw Recusa{s.tipo == Tipo::Fim ? QStringLiteral("valor faltando")
                                             : QStringLiteral("'%1' não é um valor").arg(s.texto)};
        }
    }

    // Resolves a bare or qualified name against the tables of the join and returns it quoted, in
    // the catalogue's spelling: catitem.descrição leaves as "CatItem"."Descrição". A name found
    // nowhere is refused, so the SQL holds known columns only.
    QString coluna()
    {
        if (l_.atual().tipo != Tipo::Nome)
            throw Recusa{QStringLiteral("esperado um campo")};
        QString primeiro = l_.toma().texto;
        QString tabela, campo;
        if (l_.simbolo(".")) {
            l_.toma();
            if (l_.atual().tipo != Tipo::Nome)
                throw Recusa{QStringLiteral("esperado um campo depois de '%1.'").arg(primeiro)};
            tabela = primeiro;
            campo = l_.toma().texto;
        } else {
            campo = primeiro;
        }
        const QString chave = campo.toCaseFolded();
        for (const TabelaDoJunto& t : tabelasDoJunto()) {
            if (!tabela.isEmpty() && t.nome.compare(tabela, Qt::CaseInsensitive) != 0)
                continue;
            const QHash<QString, QString> campos = camposDe(t.tabela);
            const auto it = campos.constFind(chave);
            if (it == campos.constEnd()) {
                // The named table lacks the field, so the search ends in the refusal below; a bare
                // name goes on to the next table.
                if (!tabela.isEmpty())
                    break;
                continue;
            }
            if (tabela.isEmpty() && t.nome != u"CatItem") {
                // A bare name outside CatItem must belong to one table alone.
                int donos = 0;
                // A field of CatTipoProd counts twice, as the join knows that table under two
                // names. Written bare it is refused, and it needs CatTipoProd_1 or CatTipoProd_2
                // in front.
                for (const TabelaDoJunto& o : tabelasDoJunto())
                    donos += camposDe(o.tabela).contains(chave) ? 1 : 0;
                if (donos > 1)
                    throw Recusa{QStringLiteral("campo '%1' ambíguo").arg(campo)};
            }
            // Noted so that the caller joins this table; a column of an optional table would
            // otherwise name something absent from the FROM.
            tabelas_.insert(t.nome);
            return u'"' + t.nome + QStringLiteral("\".\"") + it.value() + u'"';
        }
        throw Recusa{QStringLiteral("campo '%1' desconhecido").arg(tabela.isEmpty() ? campo : tabela + u'.' + campo)};
    }

    Leitor l_;
    std::vector<Simbolo> simbolos_;
    std::vector<int> fecha_;   // per symbol: where its parenthesis closes, or -1
    data::Values valores_;
    QSet<QString> tabelas_;
    // Shared by all live Nivel objects, which raise and lower it.
    int nivel_ = 0;
};

// The Tradutor is built inside the try because its constructor already refuses texts that are too
// long or badly formed. Exceptions other than Recusa pass through.
template <typename F>
FiltroTraduzido traduz(const QString& texto, F f)
{
    try {
        Tradutor t(texto);
        return f(t);
    } catch (const Recusa& r) {
        FiltroTraduzido f;
        f.motivo = r.motivo;
        return f;
    }
}

} // namespace

// An empty text is refused with "valor faltando", so callers must skip blank filters first, as
// SelecaoSalva does.
FiltroTraduzido TraduzCondicao(const QString& filtro)
{
    return traduz(filtro, [](Tradutor& t) { return t.condicao(); });
}

// An empty ordering is refused as well, for want of a field.
FiltroTraduzido TraduzOrdem(const QString& ordem)
{
    return traduz(ordem, [](Tradutor& t) { return t.ordem(); });
}

} // namespace registers
