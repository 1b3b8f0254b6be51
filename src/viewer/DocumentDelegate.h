#pragma once

// Text search in the viewer: the find over the whole document (on worker threads, reported to the
// main thread page by page), the matches found so far, the current match outlined on its page and
// selected in the view, and stepping from match to match.
//
// Every match is counted, with no cap. The first match is shown as soon as it is found while the
// rest are still being counted; the count is published at most once per turn of the main queue, so
// a document full of matches never holds the main thread for long. A new find stops the one
// running. Main thread only.

#include "platform/pdf/PDFDocument.h"
#include "platform/pdf/PDFSelection.h"
#include "platform/pdf/PDFView.h"
#include "platform/reactive/Subject.h"

#include <QObject>
#include <QPointer>

#include <memory>
#include <vector>

namespace sheaf {

// The matches found so far, in document order. Cheap to copy: it shares the list, which only grows
// until the next find replaces it.
struct SearchResults {
    std::shared_ptr<const std::vector<PDFSelection>> matches;
    int count = 0;
    // Grows with every find (and with every clearing of the results).
    int generation = 0;

    bool isEmpty() const { return count == 0; }
    const PDFSelection& operator[](int index) const { return (*matches)[std::size_t(index)]; }
};

// What the viewer's view-model needs of its search.
class PDFSearchable {
public:
    virtual ~PDFSearchable() = default;

    // The results, replaying the current ones to a new subscriber; published again (unchanged)
    // when the current match moves, so that a counter can follow.
    virtual AnyPublisher<SearchResults> results() const = 0;
    virtual SearchResults currentResults() const = 0;

    // Search mode. Turning it on empties the results; turning it off also stops the running find
    // and takes the outline off its page.
    virtual bool isSearching() const = 0;
    virtual void setSearching(bool searching) = 0;

    virtual int currentIndex() const = 0;
    virtual void setCurrentIndex(int index) = 0;
    // The outline last put on a page (null when none is).
    virtual std::shared_ptr<SearchAnnotation> lastAnnotation() const = 0;

    // The view whose document is searched and which shows the matches; set again whenever the
    // view shows another document. Not owned.
    virtual void setPdfView(PDFView* view) = 0;

    // Starts a find of text over the view's document: the outline goes, the results become empty,
    // the index 0, and the find stopping any running one starts (an empty text finds nothing).
    virtual void beginFind(const QString& text) = 0;
    // Stops the running find (the results found so far stay).
    virtual void cancelFind() = 0;
    // Whether a find is running.
    virtual bool isFinding() const = 0;

    // Takes the outline off its page and, in a later turn of the main queue, selects the match at
    // the current index, scrolls to it and outlines it.
    virtual void showCurrentMatch() = 0;
    // The next or previous match, when there is one; the new current index. No wrap-around.
    virtual int goToNextMatch() = 0;
    virtual int goToPreviousMatch() = 0;
    // Takes the outline off, empties the results and sets the index to 0.
    virtual void clear() = 0;

    // Around a write of the document: the outline leaves its page and comes back after.
    virtual void takeOutlineOff() = 0;
    virtual void putOutlineBack() = 0;
};

class DocumentDelegate : public QObject, public PDFSearchable, public PDFDocumentDelegate {
    Q_OBJECT

public:
    explicit DocumentDelegate(QObject* parent = nullptr);
    ~DocumentDelegate() override;

    AnyPublisher<SearchResults> results() const override { return m_resultSubject.publisher(); }
    SearchResults currentResults() const override { return m_results; }
    bool isSearching() const override { return m_isSearching; }
    void setSearching(bool searching) override;
    int currentIndex() const override { return m_currentIndex; }
    void setCurrentIndex(int index) override { m_currentIndex = index; }
    std::shared_ptr<SearchAnnotation> lastAnnotation() const override { return m_lastAnnotation; }
    void setPdfView(PDFView* view) override;
    PDFView* pdfView() const { return m_pdfView; }

    void beginFind(const QString& text) override;
    void cancelFind() override;
    bool isFinding() const override;
    void showCurrentMatch() override;
    int goToNextMatch() override;
    int goToPreviousMatch() override;
    void clear() override;
    void takeOutlineOff() override;
    void putOutlineBack() override;

    // PDFDocumentDelegate: a match arrived; the find ended.
    void didMatchString(const PDFSelection& selection) override;
    void documentDidEndDocumentFind() override;

private:
    void removeOutline();
    void startResults();
    void publish();
    void schedulePublish();

    CurrentValueSubject<SearchResults> m_resultSubject;
    SearchResults m_results;
    std::shared_ptr<std::vector<PDFSelection>> m_matches;
    std::shared_ptr<SearchAnnotation> m_lastAnnotation;
    // The outline taken off for a write, to be put back after it.
    std::shared_ptr<SearchAnnotation> m_outlineOff;
    PDFPage* m_outlineOffPage = nullptr;
    int m_currentIndex = 0;
    bool m_isSearching = false;
    bool m_publishScheduled = false;
    bool m_shownThisFind = false;
    int m_generation = 0;
    QPointer<PDFView> m_pdfView;
    PDFDocument* m_document = nullptr;
};

} // namespace sheaf
