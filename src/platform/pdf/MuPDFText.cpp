/*
 * Turns a page's MuPDF structured text into flat per-character arrays, folds case and decodes
 * UTF-8 for find, and locates needle matches within one page's text. TextFinder runs that search
 * over a whole document: worker threads claim pages from a shared atomic counter, extract and
 * search each page, and hand results to complete(). complete() buffers them under a mutex and
 * delivers them strictly in page order. Cancellation sets a flag and each worker's cookie, so
 * extraction stops mid-page and nothing further is delivered.
 */
#include "platform/pdf/MuPDFText.h"

#include "platform/pdf/MuPDFRaster.h"

#include <algorithm>
#include <cmath>
#include <unistd.h>

namespace sheaf::pdf {

void TextChars::clear()
{
    chars.clear();
    boxes.clear();
    lines.clear();
    lineDirections.clear();
    // lineCount is reset together with the vectors so that an emptied TextChars never claims lines
    // it no longer holds.
    lineCount = 0;
}

namespace {

// The direction a line's baseline runs in, in page points, as a quarter turn from +x.
unsigned char quarterTurns(fz_point dir)
{
    // Picks the dominant axis, with ties going to x. For example, dir (0.2, -0.9) has |y| > |x|
    // and y < 0, so the result is 3 (along -y).
    if (std::abs(dir.x) >= std::abs(dir.y))
        return dir.x >= 0 ? 0 : 2;
    return dir.y >= 0 ? 1 : 3;
}

} // namespace

int mu_extractText(fz_context* ctx, pdf_document* doc, int index, fz_cookie* cookie, TextChars& out)
{
    out.clear();
    pdf_page* page = nullptr;
    fz_stext_page* text = nullptr;
    fz_device* device = nullptr;
    // fz_var keeps these locals valid after fz_catch's longjmp; without it the cleanup in
    // fz_always could see stale register copies.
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
        // The text device receives coordinates of the page as shown (through ctm), so the stext
        // page is sized to the transformed box and each character is mapped back by the inverse
        // matrix below.
        pdf_page_transform(ctx, page, &box, &ctm);
        text = fz_new_stext_page(ctx, fz_transform_rect(box, ctm));
        fz_stext_options options {};
        device = fz_new_stext_device(ctx, text, &options);
        // The page's contents only: the text of annotations is not text of the page.
        pdf_run_page_contents(ctx, page, device, fz_identity, cookie);
        fz_close_device(ctx, device);
        // An aborted run leaves partial text, so it is reported as 1 and emptied at the end rather
        // than searched.
        if (cookie && cookie->abort) {
            rc = 1;
        } else {
            const fz_matrix toPage = fz_invert_matrix(ctm);
            int line = 0;
            for (fz_stext_block* block = text->first_block; block; block = block->next) {
                if (block->type != FZ_STEXT_BLOCK_TEXT)
                    continue;
                for (fz_stext_line* l = block->u.t.first_line; l; l = l->next) {
                    // Lines with no characters get no number, so line numbers stay dense and
                    // lineDirections holds exactly lineCount entries.
                    bool any = false;
                    for (fz_stext_char* ch = l->first_char; ch; ch = ch->next) {
                        const fz_rect r = fz_rect_from_quad(fz_transform_quad(ch->quad, toPage));
                        out.chars.push_back(char32_t(ch->c));
                        out.boxes.insert(out.boxes.end(), { r.x0, r.y0, r.x1, r.y1 });
                        out.lines.push_back(line);
                        any = true;
                    }
                    if (any) {
                        out.lineDirections.push_back(quarterTurns(fz_transform_vector(l->dir, toPage)));
                        ++line;
                    }
                }
            }
            out.lineCount = line;
        }
    }
    fz_always(ctx)
    {
        fz_drop_device(ctx, device);
        fz_drop_stext_page(ctx, text);
        // page may still be null if pdf_load_page threw, so the null case passes no super pointer.
        fz_drop_page(ctx, page ? &page->super : nullptr);
    }
    fz_catch(ctx)
    {
        rc = -1;
    }
    // Any result other than success clears out, so callers never see the text of a half-read page.
    if (rc != 0)
        out.clear();
    return rc;
}

char32_t foldCase(char32_t c)
{
    // Simple case folding: MuPDF's lower case, and the letters whose folded form is not their
    // lower case (micro sign, long s, final sigma, the Greek and Cyrillic variant forms).
    switch (c) {
    case 0x00B5:
        return 0x03BC;
    case 0x017F:
        return 0x0073;
    case 0x0345:
    case 0x1FBE:
        return 0x03B9;
    case 0x03C2:
        return 0x03C3;
    case 0x03D0:
        return 0x03B2;
    case 0x03D1:
        return 0x03B8;
    case 0x03D5:
        return 0x03C6;
    case 0x03D6:
        return 0x03C0;
    case 0x03F0:
        return 0x03BA;
    case 0x03F1:
        return 0x03C1;
    case 0x03F5:
        return 0x03B5;
    case 0x1C80:
        return 0x0432;
    case 0x1C81:
        return 0x0434;
    case 0x1C82:
        return 0x043E;
    case 0x1C83:
        return 0x0441;
    case 0x1C84:
    case 0x1C85:
        return 0x0442;
    case 0x1C86:
        return 0x044A;
    case 0x1C87:
        return 0x0463;
    case 0x1C88:
        return 0xA64B;
    case 0x1E9B:
        return 0x1E61;
    default:
        break;
    }
    // Values beyond the Unicode range are returned unchanged and never handed to fz_tolower.
    if (c > 0x10FFFF)
        return c;
    return char32_t(fz_tolower(int(c)));
}

std::u32string foldedText(const std::u32string& text)
{
    std::u32string folded;
    folded.reserve(text.size());
    for (char32_t c : text)
        folded.push_back(foldCase(c));
    return folded;
}

std::u32string fromUtf8(const std::string& text)
{
    std::u32string out;
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n;) {
        const unsigned char b = s[i];
        // The lead byte alone gives the sequence length: 110xxxxx gives 2, 1110xxxx gives 3,
        // 11110xxx gives 4, and any other non-ASCII byte gives 0, which marks it invalid.
        int length = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
        char32_t c = length == 1 ? b : length == 2 ? (b & 0x1F) : length == 3 ? (b & 0x0F) : (b & 0x07);
        // For example, the bytes C3 A9 give length 2 and c = 0x03; the loop then makes (0x03 << 6)
        // | 0x29 = 0xE9. A lone 0xFF, or a sequence cut short by the end of the string, is pushed
        // as its own byte value and decoding resumes at the next byte.
        bool valid = length > 0 && i + std::size_t(length) <= n;
        for (int k = 1; valid && k < length; ++k) {
            if ((s[i + std::size_t(k)] & 0xC0) != 0x80)
                valid = false;
            else
                c = (c << 6) | (s[i + std::size_t(k)] & 0x3F);
        }
        if (!valid) {
            out.push_back(b);
            ++i;
            continue;
        }
        out.push_back(c);
        i += std::size_t(length);
    }
    return out;
}

std::vector<std::pair<int, int>> findInText(const TextChars& text, const std::u32string& needle)
{
    std::vector<std::pair<int, int>> matches;
    if (needle.empty() || text.chars.empty())
        return matches;
    // Kept from call to call on each thread: a find calls this once a page.
    thread_local std::u32string haystack;
    thread_local std::vector<int> source; // the character each code of haystack stands for; -1 for a line break
    haystack.clear();
    source.clear();
    for (std::size_t i = 0; i < text.chars.size(); ++i) {
        // One space is put between lines unless the previous line already ended in one. For
        // example, lines "foo" and "bar" become "foo bar" with source [0,1,2,-1,3,4,5].
        if (i > 0 && text.lines[i] != text.lines[i - 1] && haystack.back() != U' ') {
            haystack.push_back(U' ');
            source.push_back(-1);
        }
        haystack.push_back(foldCase(text.chars[i]));
        source.push_back(int(i));
    }
    std::size_t at = 0;
    // Continuing from at + needle.size() makes matches non-overlapping. In the example above, a
    // needle of "o b" found at 1 spans sources 1, 2, -1, 3, which gives the pair (1, 4); the
    // inserted space is skipped.
    while ((at = haystack.find(needle, at)) != std::u32string::npos) {
        int first = -1;
        int last = -1;
        for (std::size_t k = at; k < at + needle.size(); ++k) {
            if (source[k] < 0)
                continue;
            if (first < 0)
                first = source[k];
            last = source[k];
        }
        // A match consisting only of inserted spaces maps to no character and is dropped.
        if (first >= 0)
            matches.emplace_back(first, last + 1);
        at += needle.size();
    }
    return matches;
}

// --- TextFinder ---------------------------------------------------------------------------------

std::shared_ptr<TextFinder> TextFinder::start(
    Source source, std::u32string needle, Deliver deliver, std::function<void()> finished, int maxWorkers)
{
    std::shared_ptr<TextFinder> finder(new TextFinder());
    finder->m_source = std::move(source);
    finder->m_needle = std::move(needle);
    finder->m_deliver = std::move(deliver);
    finder->m_finished = std::move(finished);
    const int pageCount = finder->m_source.pageCount;
    finder->m_results.resize(std::size_t(std::max(0, pageCount)));
    // With nothing to search, finished runs at once on the caller's thread and no worker is
    // started.
    if (pageCount <= 0 || finder->m_needle.empty()) {
        finder->m_delivered = pageCount;
        if (finder->m_finished)
            finder->m_finished();
        return finder;
    }
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    std::size_t workers
        = std::min<std::size_t>({ std::size_t(std::max(1, maxWorkers)), cores, std::size_t(pageCount) });
    // Workers read documents of their own only when there is more than one of them: one worker
    // reads the document at hand rather than opening the file again.
    const bool ownDocuments = finder->m_source.fd >= 0 && workers > 1;
    if (!ownDocuments)
        workers = 1;
    // The cookies are sized before any thread starts and never resized, so cancel() and the
    // workers can index them without a lock.
    finder->m_cookies.resize(workers);
    // The descriptors are taken here, on the caller's thread: the document may be written (and its
    // own descriptor replaced) while the find runs.
    finder->m_fds.assign(workers, -1);
    if (ownDocuments) {
        for (int& fd : finder->m_fds)
            fd = ::dup(finder->m_source.fd);
    }
    finder->m_running = int(workers);
    for (std::size_t w = 0; w < workers; ++w)
        finder->m_threads.emplace_back([raw = finder.get(), w] { raw->work(w); });
    return finder;
}

TextFinder::~TextFinder()
{
    cancel();
    join();
}

void TextFinder::cancel()
{
    m_cancelled = true;
    for (fz_cookie& cookie : m_cookies)
        cookie.abort = 1;
}

void TextFinder::join()
{
    for (std::thread& thread : m_threads) {
        // A worker thread may end up running the destructor; joining itself would fail, so its own
        // thread is skipped.
        if (thread.joinable() && thread.get_id() != std::this_thread::get_id())
            thread.join();
    }
}

void TextFinder::complete(int page, std::shared_ptr<const TextChars> text, std::vector<std::pair<int, int>> matches)
{
    std::lock_guard lock(m_mutex);
    const int pageCount = m_source.pageCount;
    Result& result = m_results[std::size_t(page)];
    result.done = true;
    if (!matches.empty()) {
        result.text = std::move(text);
        result.matches = std::move(matches);
    }
    // Results are delivered only from the lowest undelivered page onward. For example, if pages 2
    // and 1 finish before page 0, nothing is sent until page 0 is done, and then pages 0, 1 and 2
    // go out in one pass. m_deliver runs under m_mutex, which is why deliveries never overlap.
    while (m_delivered < pageCount && m_results[std::size_t(m_delivered)].done) {
        Result& next = m_results[std::size_t(m_delivered)];
        if (!m_cancelled && !next.matches.empty())
            m_deliver(m_delivered, std::move(next.text), std::move(next.matches));
        next.text.reset();
        next.matches.clear();
        ++m_delivered;
        // m_delivered reaches pageCount only once, so finished runs at most once and never after a
        // cancel.
        if (m_delivered == pageCount && !m_cancelled && m_finished)
            m_finished();
    }
}

void TextFinder::work(std::size_t worker)
{
    fz_context* ctx = threadContext();
    pdf_document* own = nullptr;
    const int fd = m_fds[worker];
    if (fd >= 0 && ctx && !m_cancelled)
        own = mu_openFromFd(ctx, fd, m_source.fileSize);
    // One page's text at a time, in storage kept from page to page: only pages with matches get a
    // copy of their own (allocating and freeing every page's text costs as much as a third of the
    // find).
    TextChars scratch;
    const int pageCount = m_source.pageCount;
    for (;;) {
        // The atomic counter hands each page to exactly one worker; past the last page every
        // worker exits.
        const int page = m_nextPage++;
        if (page >= pageCount)
            break;
        bool read = false;
        if (!m_cancelled && ctx) {
            if (own) {
                // A worker with its own document reads it without a lock; otherwise the shared
                // document is read under the caller's lock.
                read = mu_extractText(ctx, own, page, &m_cookies[worker], scratch) == 0;
            } else if (m_source.doc) {
                std::lock_guard lock(*m_source.lock);
                read = mu_extractText(ctx, m_source.doc, page, &m_cookies[worker], scratch) == 0;
            }
        }
        if (m_cancelled)
            break;
        auto matches = read ? findInText(scratch, m_needle) : std::vector<std::pair<int, int>>();
        std::shared_ptr<TextChars> text;
        // Only pages with matches copy scratch; its storage is reused by the next page's
        // extractText.
        if (!matches.empty())
            text = std::make_shared<TextChars>(scratch);
        complete(page, std::move(text), std::move(matches));
    }
    if (own)
        mu_dropDocument(ctx, own);
    // The descriptor duplicated in start() is closed by the worker that received it.
    if (fd >= 0)
        ::close(fd);
    --m_running;
}

} // namespace sheaf::pdf
