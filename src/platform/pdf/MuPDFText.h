#pragma once

// Internal to platform/pdf: the text of pages and the find over a whole document, with MuPDF alone
// and no Qt at all. The PDF layer (PDFPage::text(), PDFDocument's find) and sheaf-cli's search,
// which loads no Qt library, use the same code. Never include this header outside src/platform/pdf.

#include "platform/pdf/MuPDFContext.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace sheaf::pdf {

// The characters of one page in reading order.
struct TextChars {
    std::vector<char32_t> chars;
    // Four numbers a character: its box in page points (x0, y0, x1, y1).
    std::vector<float> boxes;
    // The line each character belongs to, numbered in reading order from 0.
    std::vector<int> lines;
    // The direction each line's text runs in, in page points: 0 along +x, 1 along +y, 2 along -x,
    // 3 along -y.
    std::vector<unsigned char> lineDirections;
    int lineCount = 0;

    int size() const { return int(chars.size()); }
    void clear();
};

// Fills text (emptied first, its storage kept) with the characters of page index of doc: the
// page's contents only (the text of annotations is not text of the page). 0 on success, 1 when the
// cookie stopped the work, -1 when the page cannot be read. The caller holds the document's lock.
int mu_extractText(fz_context* ctx, pdf_document* doc, int index, fz_cookie* cookie, TextChars& text);

// Case folding for find, code point by code point.
char32_t foldCase(char32_t c);
// The text folded for find.
std::u32string foldedText(const std::u32string& text);
// The text of UTF-8 bytes (bytes that are no UTF-8 stand for themselves).
std::u32string fromUtf8(const std::string& text);

// The first and one-past-last character of each match of the folded needle in the page's text, in
// order, matches not overlapping. A line break counts as a space.
std::vector<std::pair<int, int>> findInText(const TextChars& text, const std::u32string& foldedNeedle);

// A find over every page of a document on worker threads. Pages are searched in parallel (each
// worker with a document of its own opened on the same file, when allowed) and the pages with
// matches are reported in page order; then the end, once, unless the find was stopped.
class TextFinder : public std::enable_shared_from_this<TextFinder> {
public:
    // A page with matches: its index, its text and the matches in it. Called on a worker thread,
    // in page order, never two at a time.
    using Deliver = std::function<void(
        int page, std::shared_ptr<const TextChars> text, std::vector<std::pair<int, int>> matches)>;

    struct Source {
        // The document to read pages from when a worker has none of its own; every use holds lock.
        pdf_document* doc = nullptr;
        std::mutex* lock = nullptr;
        // Kept alive while a worker may use doc or lock.
        std::shared_ptr<void> owner;
        int pageCount = 0;
        // The document's file, read with pread; workers may open documents of their own on it.
        // -1 for none (the document is new, or its pages changed since it was read).
        int fd = -1;
        std::int64_t fileSize = 0;
    };

    // Starts the find: at most maxWorkers threads (and never more than the pages or the cores).
    static std::shared_ptr<TextFinder> start(Source source, std::u32string foldedNeedle, Deliver deliver,
        std::function<void()> finished, int maxWorkers = 2);
    ~TextFinder();

    // Stops the find without waiting: nothing more is delivered, the workers leave at their next
    // step. Safe from any thread.
    void cancel();
    bool isCancelled() const { return m_cancelled; }
    // Waits for the workers to end (never from a worker).
    void join();
    // Whether every worker has ended (join() then returns at once).
    bool hasEnded() const { return m_running == 0; }

private:
    TextFinder() = default;
    void work(std::size_t worker);
    void complete(int page, std::shared_ptr<const TextChars> text, std::vector<std::pair<int, int>> matches);

    Source m_source;
    std::u32string m_needle;
    Deliver m_deliver;
    std::function<void()> m_finished;

    std::atomic<bool> m_cancelled { false };
    std::atomic<int> m_nextPage { 0 };
    std::atomic<int> m_running { 0 };
    std::vector<fz_cookie> m_cookies;
    std::vector<int> m_fds;
    std::vector<std::thread> m_threads;

    std::mutex m_mutex; // guards what follows
    struct Result {
        bool done = false;
        std::shared_ptr<const TextChars> text;
        std::vector<std::pair<int, int>> matches;
    };
    std::vector<Result> m_results;
    int m_delivered = 0;
};

} // namespace sheaf::pdf
