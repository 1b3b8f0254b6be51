// The text of pages: extraction with MuPDF's structured text, selections between two points, and
// the find over a whole document.

#include "platform/pdf/PDFInternal.h"
#include "platform/reactive/MainQueue.h"

#include <QChar>

#include <algorithm>
#include <cmath>
#include <functional>
#include <thread>
#include <unistd.h>

namespace sheaf {

namespace pdf {

std::shared_ptr<PDFPageText> pageText(const TextChars& chars)
{
    auto text = std::make_shared<PDFPageText>();
    text->chars = chars.chars;
    text->lines = chars.lines;
    text->lineCount = chars.lineCount;
    text->lineDirections = chars.lineDirections;
    text->boxes.reserve(chars.chars.size());
    for (std::size_t i = 0; i < chars.chars.size(); ++i) {
        const float* box = &chars.boxes[i * 4];
        text->boxes.emplace_back(QPointF(box[0], box[1]), QPointF(box[2], box[3]));
    }
    return text;
}

std::shared_ptr<PDFPageText> extractPageText(fz_context* ctx, pdf_document* doc, int index, fz_cookie* cookie)
{
    TextChars chars;
    if (mu_extractText(ctx, doc, index, cookie, chars) != 0)
        return nullptr;
    return pageText(chars);
}

} // namespace pdf

// --- selections on a page -----------------------------------------------------------------------

std::shared_ptr<const PDFPageText> PDFPage::text() const
{
    Impl& d = *m_impl;
    if (d.text || !d.document)
        return d.text;
    fz_context* ctx = pdf::threadContext();
    if (!ctx)
        return nullptr;
    pdf::DocCore& core = *d.document->impl()->core;
    std::shared_ptr<PDFPageText> text;
    {
        std::lock_guard lock(core.mutex);
        text = pdf::extractPageText(ctx, core.doc, d.index, nullptr);
    }
    d.text = text ? std::move(text) : std::make_shared<PDFPageText>();
    return d.text;
}

namespace {

// How far a point is from a line of text: lines at the point's height come first (by horizontal
// distance), then the others by vertical distance.
std::pair<double, double> distance(const QRectF& box, const QPointF& p)
{
    const double dx = std::max({ box.left() - p.x(), 0.0, p.x() - box.right() });
    const double dy = std::max({ box.top() - p.y(), 0.0, p.y() - box.bottom() });
    return { dy, dx };
}

// The caret position (a character boundary, 0 to size) nearest to point: on the nearest line, before
// the first character whose middle lies right of the point.
int caretAt(const PDFPageText& text, const QPointF& point)
{
    if (text.chars.empty())
        return 0;
    int bestLine = -1;
    std::pair<double, double> best;
    std::vector<QRectF> lines(std::size_t(text.lineCount));
    std::vector<int> starts(std::size_t(text.lineCount), -1);
    std::vector<int> ends(std::size_t(text.lineCount), -1);
    for (int i = 0; i < text.size(); ++i) {
        const auto line = std::size_t(text.lines[std::size_t(i)]);
        const QRectF& box = text.boxes[std::size_t(i)];
        lines[line] = lines[line].isNull() ? box : lines[line].united(box);
        if (starts[line] < 0)
            starts[line] = i;
        ends[line] = i + 1;
    }
    for (std::size_t l = 0; l < lines.size(); ++l) {
        if (starts[l] < 0)
            continue;
        const auto d = distance(lines[l], point);
        if (bestLine < 0 || d < best) {
            best = d;
            bestLine = int(l);
        }
    }
    const int start = starts[std::size_t(bestLine)];
    const int end = ends[std::size_t(bestLine)];
    for (int i = start; i < end; ++i) {
        if (text.boxes[std::size_t(i)].center().x() > point.x())
            return i;
    }
    return end;
}

} // namespace

PDFSelection PDFPage::selectionFromPoint(const QPointF& from, const QPointF& to) const
{
    const auto text = this->text();
    if (!text || text->chars.empty())
        return {};
    const int a = caretAt(*text, from);
    const int b = caretAt(*text, to);
    return PDFSelection(const_cast<PDFPage*>(this), text, std::min(a, b), std::max(a, b));
}

PDFSelection PDFPage::selectionForAll() const
{
    const auto text = this->text();
    if (!text)
        return {};
    return PDFSelection(const_cast<PDFPage*>(this), text, 0, text->size());
}

// --- find ---------------------------------------------------------------------------------------

namespace {

pdf::TextFinder::Source findSource(PDFDocument::Impl& d)
{
    pdf::TextFinder::Source source;
    source.doc = d.core->doc;
    source.lock = &d.core->mutex;
    source.owner = d.core;
    source.pageCount = int(d.pages.size());
    // Pages of an unchanged document read from a file are read by documents of the workers' own,
    // opened on the same file, so that both cores search; otherwise by the one document, in turn.
    source.fd = d.core->fd >= 0 && !d.changed ? d.core->fd : -1;
    source.fileSize = std::int64_t(d.core->fileSize);
    return source;
}

std::u32string foldedNeedle(const QString& text)
{
    const QList<uint> codes = text.toUcs4();
    return pdf::foldedText(std::u32string(codes.begin(), codes.end()));
}

// Keeps a stopped find until its workers have left; drops those that have.
void retire(PDFDocument::Impl& d, std::shared_ptr<pdf::TextFinder> finder)
{
    if (finder)
        d.stoppedFinds.push_back(std::move(finder));
    auto ended = [](const std::shared_ptr<pdf::TextFinder>& f) { return f->hasEnded(); };
    d.stoppedFinds.erase(std::remove_if(d.stoppedFinds.begin(), d.stoppedFinds.end(), ended), d.stoppedFinds.end());
}

void stopEveryFind(PDFDocument& document)
{
    PDFDocument::Impl& d = *document.impl();
    if (d.find)
        d.stoppedFinds.push_back(std::exchange(d.find, nullptr));
    for (const auto& finder : d.stoppedFinds)
        finder->cancel();
    for (const auto& finder : d.stoppedFinds)
        finder->join();
    d.stoppedFinds.clear();
}

} // namespace

void PDFDocument::setDelegate(PDFDocumentDelegate* delegate)
{
    m_impl->delegate = delegate;
}

PDFDocumentDelegate* PDFDocument::delegate() const
{
    return m_impl->delegate;
}

bool PDFDocument::isFinding() const
{
    return m_impl->find != nullptr;
}

void PDFDocument::cancelFindString()
{
    if (auto finder = std::exchange(m_impl->find, nullptr)) {
        finder->cancel();
        retire(*m_impl, std::move(finder));
    }
}

void PDFDocument::beginFindString(const QString& text, int)
{
    cancelFindString();
    Impl* d = m_impl.get();
    d->cancelFind = &stopEveryFind;
    QObject* guard = d->guard.get();
    // The finder is known to its callbacks only once it exists; they find it through this cell.
    auto self = std::make_shared<std::weak_ptr<pdf::TextFinder>>();
    auto deliver = [d, self, guard](int pageIndex, std::shared_ptr<const pdf::TextChars> chars,
                       std::vector<std::pair<int, int>> matches) {
        std::shared_ptr<const PDFPageText> pageText = pdf::pageText(*chars);
        MainQueue::async(guard, [d, self, pageIndex, pageText, matches] {
            auto finder = self->lock();
            if (!finder || d->find != finder || pageIndex >= int(d->pages.size()))
                return;
            PDFPage* page = d->pages[std::size_t(pageIndex)].get();
            for (const auto& [start, end] : matches) {
                if (d->find != finder || !d->delegate)
                    return;
                d->delegate->didMatchString(PDFSelection(page, pageText, start, end));
            }
        });
    };
    auto finished = [d, self, guard] {
        MainQueue::async(guard, [d, self] {
            auto finder = self->lock();
            if (!finder || d->find != finder)
                return;
            d->find.reset();
            retire(*d, std::move(finder));
            if (d->delegate)
                d->delegate->documentDidEndDocumentFind();
        });
    };
    // Published before the workers start: a match may be delivered at once.
    auto finder = pdf::TextFinder::start(findSource(*d), foldedNeedle(text), std::move(deliver), std::move(finished));
    *self = finder;
    d->find = std::move(finder);
}

std::vector<PDFSelection> PDFDocument::findString(const QString& text, int)
{
    Impl* d = m_impl.get();
    std::vector<std::tuple<int, std::shared_ptr<const PDFPageText>, std::vector<std::pair<int, int>>>> found;
    auto finder = pdf::TextFinder::start(
        findSource(*d), foldedNeedle(text),
        [&found](int page, std::shared_ptr<const pdf::TextChars> chars, std::vector<std::pair<int, int>> matches) {
            found.emplace_back(page, pdf::pageText(*chars), std::move(matches));
        },
        nullptr);
    finder->join();
    std::vector<PDFSelection> selections;
    for (const auto& [pageIndex, pageText, matches] : found) {
        PDFPage* page = this->page(pageIndex);
        for (const auto& [start, end] : matches)
            selections.emplace_back(page, pageText, start, end);
    }
    return selections;
}

} // namespace sheaf
