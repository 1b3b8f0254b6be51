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

namespace {

// Fills out with the characters of the page in reading order (page points). 0 on success, 1 when
// the cookie stopped the work, -1 on failure.
int mu_extractText(fz_context* ctx, pdf_document* doc, int index, fz_cookie* cookie, PDFPageText* out)
{
    // Each pointer starts null and is marked with fz_var, so after a throw the fz_always block
    // sees the values set before it and drops only what was created; rc stays 0 on a full read.
    pdf_page* page = nullptr;
    fz_stext_page* text = nullptr;
    fz_device* device = nullptr;
    int rc = 0;
    fz_var(page);
    fz_var(text);
    fz_var(device);
    fz_var(rc);
    fz_try(ctx)
    {
        page = pdf_load_page(ctx, doc, index);
        fz_rect box;
        fz_matrix ctm;
        // The page box and ctm come from pdf_page_transform; the structured text page is sized to
        // the box after ctm is applied, and each character quad is later mapped back through the
        // inverse of ctm.
        pdf_page_transform(ctx, page, &box, &ctm);
        text = fz_new_stext_page(ctx, fz_transform_rect(box, ctm));
        fz_stext_options options {};
        device = fz_new_stext_device(ctx, text, &options);
        // The page's contents only: the text of annotations is not text of the page.
        pdf_run_page_contents(ctx, page, device, fz_identity, cookie);
        fz_close_device(ctx, device);
        // Abort is checked only after the device is closed; a stopped run returns 1 and leaves out
        // unfilled, which extractPageText reports as failure.
        if (cookie && cookie->abort) {
            rc = 1;
        } else {
            const fz_matrix toPage = fz_invert_matrix(ctm);
            int line = 0;
            // Only text blocks count, and line advances only for lines that gave at least one
            // character, so the numbers in lines run densely from 0 and lineDirections holds
            // exactly one entry per numbered line.
            for (fz_stext_block* block = text->first_block; block; block = block->next) {
                if (block->type != FZ_STEXT_BLOCK_TEXT)
                    continue;
                for (fz_stext_line* l = block->u.t.first_line; l; l = l->next) {
                    bool any = false;
                    const fz_point dir = fz_transform_vector(l->dir, toPage);
                    // The dominant axis of the mapped direction picks the code, with ties going to
                    // x: for example, (0.2, -0.9) has |y| > |x| and y < 0, so it gives 3.
                    const unsigned char direction
                        = std::abs(dir.x) >= std::abs(dir.y) ? (dir.x >= 0 ? 0 : 2) : (dir.y >= 0 ? 1 : 3);
                    for (fz_stext_char* ch = l->first_char; ch; ch = ch->next) {
                        // A rotated character keeps the axis-aligned rectangle around its whole
                        // quad, not the quad itself.
                        const fz_rect r = fz_rect_from_quad(fz_transform_quad(ch->quad, toPage));
                        out->chars.push_back(char32_t(ch->c));
                        out->boxes.emplace_back(QPointF(r.x0, r.y0), QPointF(r.x1, r.y1));
                        out->lines.push_back(line);
                        any = true;
                    }
                    if (any) {
                        out->lineDirections.push_back(direction);
                        ++line;
                    }
                }
            }
            out->lineCount = line;
        }
    }
    fz_always(ctx)
    {
        // Runs on success and on failure alike; page is passed as its base fz_page, or null when
        // loading threw before it was set.
        fz_drop_device(ctx, device);
        fz_drop_stext_page(ctx, text);
        fz_drop_page(ctx, page ? &page->super : nullptr);
    }
    fz_catch(ctx)
    {
        // Any throw, such as a failed page load, gives -1; characters pushed before the throw stay
        // in out.
        rc = -1;
    }
    return rc;
}

} // namespace

// Null both on failure and when the cookie stopped the work, so callers cannot tell the two apart.
std::shared_ptr<PDFPageText> extractPageText(fz_context* ctx, pdf_document* doc, int index, fz_cookie* cookie)
{
    auto text = std::make_shared<PDFPageText>();
    if (!extractPageText(ctx, doc, index, cookie, *text))
        return nullptr;
    return text;
}

bool extractPageText(fz_context* ctx, pdf_document* doc, int index, fz_cookie* cookie, PDFPageText& text)
{
    // Every field is cleared first, so storage reused from page to page (the find's scratch) holds
    // only this page's text.
    text.chars.clear();
    text.boxes.clear();
    text.lines.clear();
    text.lineDirections.clear();
    text.lineCount = 0;
    return mu_extractText(ctx, doc, index, cookie, &text) == 0;
}

char32_t foldCase(char32_t c)
{
    // Applied both to page characters and to the needle, which is what makes the find
    // case-insensitive.
    return QChar::toCaseFolded(c);
}

std::vector<std::pair<int, int>> findInPageText(const PDFPageText& text, const std::u32string& needle)
{
    std::vector<std::pair<int, int>> matches;
    if (needle.empty() || text.chars.empty())
        return matches;
    // Kept from call to call on each thread, for the same reason as the page text of a find.
    thread_local std::u32string haystack;
    thread_local std::vector<int> source; // the character each code of haystack stands for; -1 for a line break
    haystack.clear();
    source.clear();
    for (std::size_t i = 0; i < text.chars.size(); ++i) {
        // One space stands for each line break unless the text already ends in a space, so a
        // needle such as "end of" matches "end" at the end of one line and "of" at the start of
        // the next.
        if (i > 0 && text.lines[i] != text.lines[i - 1] && haystack.back() != U' ') {
            haystack.push_back(U' ');
            source.push_back(-1);
        }
        haystack.push_back(foldCase(text.chars[i]));
        source.push_back(int(i));
    }
    std::size_t at = 0;
    // The search resumes after the whole match, so matches never overlap: the needle "aa" in "aaa"
    // gives only one match, at 0.
    while ((at = haystack.find(needle, at)) != std::u32string::npos) {
        int first = -1;
        int last = -1;
        // Break codes are skipped when mapping back to characters, so a match that covers only a
        // break leaves first at -1 and is dropped; otherwise the range is [first, last + 1) in
        // page characters.
        for (std::size_t k = at; k < at + needle.size(); ++k) {
            if (source[k] < 0)
                continue;
            if (first < 0)
                first = source[k];
            last = source[k];
        }
        if (first >= 0)
            matches.emplace_back(first, last + 1);
        at += needle.size();
    }
    return matches;
}

} // namespace pdf

// --- selections on a page -----------------------------------------------------------------------

std::shared_ptr<const PDFPageText> PDFPage::text() const
{
    Impl& d = *m_impl;
    // The text is cached after the first call; a page with no document returns the uncached null.
    if (d.text || !d.document)
        return d.text;
    fz_context* ctx = pdf::threadContext();
    if (!ctx)
        return nullptr;
    pdf::DocCore& core = *d.document->impl()->core;
    std::shared_ptr<PDFPageText> text;
    {
        // The document is shared with find workers that read through it under the same mutex.
        std::lock_guard lock(core.mutex);
        text = pdf::extractPageText(ctx, core.doc, d.index, nullptr);
    }
    // A failed extraction caches empty text, so it is not retried; with no thread context nothing
    // is cached and a later call tries again.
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
    // The pair compares lexicographically: a point 3 points above one line and beside it scores
    // (3, 0), which loses to (0, 200) for a line at its height 200 points away to the side.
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
    // One pass builds each line's united box and its first and past-the-last character indices.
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
        // Lines with no characters are skipped; the strict comparison keeps the earlier line on a
        // tie.
        if (bestLine < 0 || d < best) {
            best = d;
            bestLine = int(l);
        }
    }
    const int start = starts[std::size_t(bestLine)];
    const int end = ends[std::size_t(bestLine)];
    // Only x is compared, whatever the line's direction: with centres at 10, 20 and 30 and the
    // point at x 25, the caret goes before the third character, and a point right of every centre
    // gets the line's end.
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
    // Both ends are ordered, so dragging backwards gives the same range as dragging forwards.
    return PDFSelection(const_cast<PDFPage*>(this), text, std::min(a, b), std::max(a, b));
}

PDFSelection PDFPage::selectionForAll() const
{
    const auto text = this->text();
    if (!text)
        return {};
    // Text cached empty after a failed extraction still gives a selection over [0, 0).
    return PDFSelection(const_cast<PDFPage*>(this), text, 0, text->size());
}

// --- find ---------------------------------------------------------------------------------------

struct FindState {
    using Deliver = std::function<void(int page, std::shared_ptr<const PDFPageText>, std::vector<std::pair<int, int>>)>;

    std::shared_ptr<pdf::DocCore> core;
    std::u32string needle;
    int pageCount = 0;
    bool ownDocuments = false;
    Deliver deliver; // called in page order, for pages with matches
    std::function<void()> finished; // called once after the last page, unless cancelled

    // Workers check this between pages, and complete checks it before delivering; the cookies stop
    // an extraction already running.
    std::atomic<bool> cancelled { false };
    std::atomic<int> nextPage { 0 };
    // One per worker, indexed like fds and threads; cancel sets abort on all of them.
    std::vector<fz_cookie> cookies;
    std::vector<int> fds; // each worker's descriptor of the document's file, -1 for none
    std::int64_t fileSize = 0;
    std::vector<std::thread> threads;

    std::mutex mutex; // guards what follows
    struct Result {
        bool done = false;
        std::shared_ptr<const PDFPageText> text;
        std::vector<std::pair<int, int>> matches;
    };
    // One slot per page: a finished page waits here until every earlier page is done, so two
    // workers finishing out of order still deliver in page order.
    std::vector<Result> results;
    int delivered = 0;

    void cancel()
    {
        cancelled = true;
        for (fz_cookie& cookie : cookies)
            cookie.abort = 1;
    }

    void join()
    {
        for (std::thread& thread : threads) {
            // A thread never joins itself, which would throw std::system_error.
            if (thread.joinable() && thread.get_id() != std::this_thread::get_id())
                thread.join();
        }
    }

    void complete(int page, std::shared_ptr<const PDFPageText> text, std::vector<std::pair<int, int>> matches)
    {
        std::lock_guard lock(mutex);
        Result& result = results[std::size_t(page)];
        result.done = true;
        if (!matches.empty()) {
            result.text = std::move(text);
            result.matches = std::move(matches);
        }
        // Example: page 1 finishes first and only marks its slot; when page 0 completes, this loop
        // delivers 0, then 1. Deliver and finished run here, on the worker, with the mutex held.
        while (delivered < pageCount && results[std::size_t(delivered)].done) {
            Result& next = results[std::size_t(delivered)];
            // After a cancel the remaining slots are still stepped over and emptied, but nothing
            // is delivered and finished is not called.
            if (!cancelled && !next.matches.empty())
                deliver(delivered, std::move(next.text), std::move(next.matches));
            next.text.reset();
            next.matches.clear();
            ++delivered;
            if (delivered == pageCount && !cancelled && finished)
                finished();
        }
    }

    void work(std::size_t worker)
    {
        fz_context* ctx = pdf::threadContext();
        pdf_document* own = nullptr;
        const int fd = fds[worker];
        // A worker whose own document fails to open falls back to the shared document under its
        // lock.
        if (fd >= 0 && ctx)
            own = pdf::openDocumentFromFd(ctx, fd, fileSize);
        // One page's text at a time, in storage kept from page to page: only pages with matches
        // get a copy of their own (allocating and freeing every page's text costs as much as a
        // third of the search).
        PDFPageText scratch;
        for (;;) {
            // The atomic increment hands each page to exactly one worker, in increasing page
            // order.
            const int page = nextPage++;
            if (page >= pageCount)
                break;
            bool read = false;
            if (!cancelled && ctx) {
                if (own) {
                    read = pdf::extractPageText(ctx, own, page, &cookies[worker], scratch);
                } else {
                    std::lock_guard lock(core->mutex);
                    read = pdf::extractPageText(ctx, core->doc, page, &cookies[worker], scratch);
                }
            }
            // A cancelled worker leaves without completing its page; that is harmless because
            // nothing more is delivered once cancelled.
            if (cancelled)
                break;
            // A page that could not be read still completes, with no matches, so later pages are
            // not held back.
            auto matches = read ? pdf::findInPageText(scratch, needle) : std::vector<std::pair<int, int>>();
            std::shared_ptr<PDFPageText> text;
            if (!matches.empty())
                text = std::make_shared<PDFPageText>(scratch);
            complete(page, std::move(text), std::move(matches));
        }
        if (own) {
            // Dropping may throw; the error is swallowed so the descriptor is still closed.
            fz_try(ctx)
            {
                pdf_drop_document(ctx, own);
            }
            fz_catch(ctx)
            { }
        }
        if (fd >= 0)
            ::close(fd);
    }

    void start()
    {
        // Slots exist before any thread starts; with no pages or an empty needle the find finishes
        // at once on the calling thread.
        results.resize(std::size_t(pageCount));
        if (pageCount == 0 || needle.empty()) {
            delivered = pageCount;
            if (finished)
                finished();
            return;
        }
        const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
        // At most two workers, bounded by cores and pages: eight cores and one page give 1, eight
        // cores and 50 pages give 2, and a shared document always 1.
        const std::size_t workers = ownDocuments ? std::min<std::size_t>({ 2, cores, std::size_t(pageCount) }) : 1;
        cookies.resize(workers);
        // The descriptors are taken here, on the document's thread: a write may replace the
        // document's own one later.
        fds.assign(workers, -1);
        for (int& fd : fds)
            fd = ownDocuments ? ::dup(core->fd) : -1;
        fileSize = std::int64_t(core->fileSize);
        for (std::size_t w = 0; w < workers; ++w)
            threads.emplace_back([this, w] { work(w); });
    }
};

namespace {

std::u32string foldedNeedle(const QString& text)
{
    std::u32string needle;
    for (char32_t c : text.toUcs4())
        needle.push_back(pdf::foldCase(c));
    return needle;
}

std::shared_ptr<FindState> makeFind(PDFDocument::Impl& d, const QString& text)
{
    auto state = std::make_shared<FindState>();
    state->core = d.core;
    state->needle = foldedNeedle(text);
    state->pageCount = int(d.pages.size());
    // Pages of an unchanged document read from a file are read by documents of the workers' own,
    // opened on the same file, so that both cores search; otherwise by the one document, in turn.
    state->ownDocuments = d.core->fd >= 0 && !d.changed;
    return state;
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
    // Clearing find first makes queued tasks, which compare d->find with their state, drop out;
    // join then waits for the workers.
    if (auto state = std::exchange(m_impl->find, nullptr)) {
        state->cancel();
        state->join();
    }
}

void PDFDocument::beginFindString(const QString& text, int)
{
    cancelFindString();
    Impl* d = m_impl.get();
    d->cancelFind = [](PDFDocument& document) { document.cancelFindString(); };
    auto state = makeFind(*d, text);
    // Tasks hold the state only weakly, so a queued task does not keep a finished or cancelled
    // find alive.
    std::weak_ptr<FindState> weak = state;
    QObject* guard = d->guard.get();
    state->deliver = [d, weak, guard](int pageIndex, std::shared_ptr<const PDFPageText> pageText,
                         std::vector<std::pair<int, int>> matches) {
        // This runs on a worker with the state's mutex held, so it only copies the page text and
        // matches into a task for the main queue.
        MainQueue::async(guard, [d, weak, pageIndex, pageText, matches] {
            auto state = weak.lock();
            if (!state || d->find != state || state->cancelled || pageIndex >= int(d->pages.size()))
                return;
            PDFPage* page = d->pages[std::size_t(pageIndex)].get();
            for (const auto& [start, end] : matches) {
                // Checked again before each match because didMatchString may cancel or restart the
                // find.
                if (d->find != state || !d->delegate)
                    return;
                d->delegate->didMatchString(PDFSelection(page, pageText, start, end));
            }
        });
    };
    state->finished = [d, weak, guard] {
        MainQueue::async(guard, [d, weak] {
            auto state = weak.lock();
            if (!state || d->find != state || state->cancelled)
                return;
            // The last worker has called finished but may still be dropping its document or
            // closing its descriptor; join waits for it before find is cleared.
            state->join();
            d->find.reset();
            if (d->delegate)
                d->delegate->documentDidEndDocumentFind();
        });
    };
    // Set before start, because every queued task, including an immediate finish, checks d->find
    // against its state.
    d->find = state;
    state->start();
}

std::vector<PDFSelection> PDFDocument::findString(const QString& text, int)
{
    Impl* d = m_impl.get();
    auto state = makeFind(*d, text);
    std::vector<std::tuple<int, std::shared_ptr<const PDFPageText>, std::vector<std::pair<int, int>>>> found;
    // Deliver runs under the state's mutex, so found needs no lock of its own; finished stays
    // unset here.
    state->deliver
        = [&found](int page, std::shared_ptr<const PDFPageText> pageText, std::vector<std::pair<int, int>> matches) {
              found.emplace_back(page, std::move(pageText), std::move(matches));
          };
    state->start();
    // The call blocks: after join every worker has stopped, so found is complete.
    state->join();
    std::vector<PDFSelection> selections;
    for (const auto& [pageIndex, pageText, matches] : found) {
        PDFPage* page = this->page(pageIndex);
        for (const auto& [start, end] : matches)
            selections.emplace_back(page, pageText, start, end);
    }
    return selections;
}

} // namespace sheaf
