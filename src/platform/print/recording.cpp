/*
 * Keeps printed documents in memory and can render a page as rows of characters. RecordingBackend
 * adds a document to the shared Recording when it is made, then appends pages, texts and lines to
 * it until finish or abort sets its final state. RecordedPage::grid later rounds those twip
 * positions to cells and writes them into a Grid, which grows on demand and is trimmed at the end.
 */
#include "platform/print/backend.h"
#include "platform/print/error.h"
#include "platform/print/recording.h"

#include <QtMath>
#include <algorithm>

namespace print {

namespace {

constexpr double CellWidth = 120;
constexpr double CellHeight = 240;

// A grid that grows as cells are written.
class Grid {
public:
    void put(int row, int column, QChar c)
    {
        if (row < 0 || column < 0)
            return;
        if (row >= rows_.size())
            rows_.resize(row + 1);
        QString& text = rows_[row];
        // Pads the gap with blanks: writing column 5 of a 2-character row appends 4, making its
        // size 6.
        if (column >= text.size())
            text.append(QString(column + 1 - text.size(), QLatin1Char(' ')));
        text[column] = c;
    }

    QStringList take()
    {
        for (QString& row : rows_) {
            qsizetype end = row.size();
            while (end > 0 && row.at(end - 1) == QLatin1Char(' '))
                --end;
            row.truncate(end);
        }
        // Only empty rows at the end go; those between written rows stay, so row numbers still
        // match positions.
        while (!rows_.isEmpty() && rows_.last().isEmpty())
            rows_.removeLast();
        return rows_;
    }

private:
    QStringList rows_;
};

// Rounds to the nearest cell: x = 190 is 1.58 cells, so column 2.
int column(double x) { return qRound(x / CellWidth); }
int row(double y) { return qRound(y / CellHeight); }

} // namespace

QStringList RecordedPage::grid() const
{
    Grid grid;
    for (const RecordedLine& l : lines) {
        if (row(l.y1) == row(l.y2)) {
            // The braces matter: this form of minmax returns values, while the two-argument form
            // would return references to temporaries.
            const auto [from, to] = std::minmax({column(l.x1), column(l.x2)});
            // The end column is left out, so 0 to 1200 twips fills cells 0 to 9; a line shorter
            // than a cell still gets one dash.
            for (int c = from; c < std::max(to, from + 1); ++c)
                grid.put(row(l.y1), c, QLatin1Char('-'));
        } else if (column(l.x1) == column(l.x2)) {
            const auto [from, to] = std::minmax({row(l.y1), row(l.y2)});
            for (int r = from; r < to; ++r)
                grid.put(r, column(l.x1), QLatin1Char('|'));
        }
    }
    // Texts are written after the lines so that they replace any line mark in the same cell, even
    // with a blank.
    for (const RecordedText& t : texts)
        for (qsizetype i = 0; i < t.text.size(); ++i)
            grid.put(row(t.y), column(t.x) + int(i), t.text.at(i));
    return grid.take();
}

// The pointers refer into `documents`, so starting another document may invalidate them.
std::vector<const RecordedDocument*> Recording::ended() const
{
    std::vector<const RecordedDocument*> result;
    for (const RecordedDocument& d : documents)
        if (d.state == RecordedDocument::State::Ended)
            result.push_back(&d);
    return result;
}

namespace detail {

namespace {

class RecordingBackend : public Backend {
public:
    explicit RecordingBackend(std::shared_ptr<Recording> recording) : recording_(std::move(recording))
    {
        if (!recording_)
            raise(err::PrinterError, QStringLiteral("gravação sem destino"));
        recording_->documents.emplace_back();
        index_ = recording_->documents.size() - 1;
    }

    void beginPage(const PageSetup& page) override
    {
        RecordedPage p;
        p.width = page.width;
        p.height = page.height;
        p.paperSize = page.paperSize;
        document().pages.push_back(std::move(p));
    }

    void text(double x, double y, const QString& text, const Font& font) override
    {
        // Needs an earlier beginPage, since back() of an empty list is undefined; Printer ensures
        // this through openPage.
        document().pages.back().texts.push_back({x, y, text, font});
    }

    void line(double x1, double y1, double x2, double y2) override
    {
        document().pages.back().lines.push_back({x1, y1, x2, y2});
    }

    QString finish() override
    {
        document().state = RecordedDocument::State::Ended;
        return {};
    }

    void abort() noexcept override { document().state = RecordedDocument::State::Killed; }

private:
    // Looked up by index each time because a new document may move the vector's elements. Earlier
    // documents must not be removed while this one prints.
    RecordedDocument& document() { return recording_->documents[index_]; }

    std::shared_ptr<Recording> recording_;
    std::size_t index_ = 0;
};

} // namespace

std::unique_ptr<Backend> makeRecordingBackend(std::shared_ptr<Recording> recording)
{
    return std::make_unique<RecordingBackend>(std::move(recording));
}

} // namespace detail

} // namespace print
