/*
 * Matches collect in a shared list that each restart replaces, and each restart also bumps a
 * generation number. Results go to the subject at once on explicit steps, and at most once per
 * main-queue turn while matches stream in. Showing a match is deferred to the main queue too, and
 * every deferred task compares the generation, so a task left over from an earlier find does
 * nothing.
 */
#include "viewer/DocumentDelegate.h"

#include "platform/reactive/MainQueue.h"

namespace sheaf {

DocumentDelegate::DocumentDelegate(QObject* parent)
    : QObject(parent)
{
    // Sends an empty result with generation 1, so the subject holds a value to replay from the
    // start.
    startResults();
}

DocumentDelegate::~DocumentDelegate()
{
    if (m_pdfView) {
        // The find is cancelled and detached only while this object is still the document's
        // delegate.
        if (PDFDocument* document = m_pdfView->document(); document && document->delegate() == this) {
            document->cancelFindString();
            document->setDelegate(nullptr);
        }
    }
    removeOutline();
}

void DocumentDelegate::setPdfView(PDFView* view)
{
    m_pdfView = view;
}

void DocumentDelegate::startResults()
{
    // A fresh vector rather than clearing the old one: SearchResults copies already handed out
    // keep the list they shared.
    m_matches = std::make_shared<std::vector<PDFSelection>>();
    m_results = SearchResults { m_matches, 0, ++m_generation };
    m_shownThisFind = false;
    m_currentIndex = 0;
    publish();
}

void DocumentDelegate::publish()
{
    // Clearing the flag makes an already queued publish task skip, since this call has sent the
    // latest count.
    m_publishScheduled = false;
    m_resultSubject.send(m_results);
}

void DocumentDelegate::schedulePublish()
{
    if (m_publishScheduled)
        return;
    m_publishScheduled = true;
    const int generation = m_generation;
    MainQueue::async(this, [this, generation] {
        // A find restarted since scheduling changes the generation, so the stale task sends
        // nothing.
        if (m_publishScheduled && generation == m_generation)
            publish();
    });
}

void DocumentDelegate::setSearching(bool searching)
{
    m_isSearching = searching;
    if (searching) {
        startResults();
        return;
    }
    cancelFind();
    removeOutline();
    startResults();
    showCurrentMatch();
}

void DocumentDelegate::beginFind(const QString& text)
{
    removeOutline();
    startResults();
    showCurrentMatch();
    PDFDocument* document = m_pdfView ? m_pdfView->document() : nullptr;
    if (!document)
        return;
    document->setDelegate(this);
    document->beginFindString(text);
}

void DocumentDelegate::cancelFind()
{
    if (PDFDocument* document = m_pdfView ? m_pdfView->document() : nullptr)
        document->cancelFindString();
}

bool DocumentDelegate::isFinding() const
{
    const PDFDocument* document = m_pdfView ? m_pdfView->document() : nullptr;
    return document && document->isFinding();
}

void DocumentDelegate::didMatchString(const PDFSelection& selection)
{
    if (selection.pages().empty())
        return;
    m_matches->push_back(selection);
    m_results.count = int(m_matches->size());
    // The first match is shown at once; the count follows once per turn.
    if (!m_shownThisFind) {
        m_shownThisFind = true;
        showCurrentMatch();
    }
    schedulePublish();
}

void DocumentDelegate::documentDidEndDocumentFind()
{
    publish();
    // Reached only when no match arrived, so the count is 0 and this just removes any outline.
    if (!m_shownThisFind) {
        m_shownThisFind = true;
        showCurrentMatch();
    }
}

void DocumentDelegate::removeOutline()
{
    // std::exchange empties the member before the page call, so a repeated call finds nothing to
    // remove.
    if (auto outline = std::exchange(m_lastAnnotation, nullptr)) {
        if (PDFPage* page = outline->page())
            page->removeAnnotation(outline);
    }
    m_outlineOff.reset();
    m_outlineOffPage = nullptr;
}

void DocumentDelegate::showCurrentMatch()
{
    removeOutline();
    if (m_currentIndex < 0 || m_currentIndex >= m_results.count)
        return;
    const int generation = m_generation;
    MainQueue::async(this, [this, generation] {
        // Index and count are checked again because either can change before the task runs; for
        // example, a new find resets the count to 0.
        if (generation != m_generation || m_currentIndex < 0 || m_currentIndex >= m_results.count)
            return;
        const PDFSelection match = m_results[m_currentIndex];
        // Removed again in case an outline was placed after the first removal and before this task
        // ran.
        removeOutline();
        if (m_pdfView) {
            m_pdfView->setCurrentSelection(match);
            m_pdfView->goToSelection(match);
            m_pdfView->scrollSelectionToVisible();
        }
        const auto pages = match.pages();
        if (pages.empty())
            return;
        auto outline = std::make_shared<SearchAnnotation>(match);
        pages.front()->addAnnotation(outline);
        m_lastAnnotation = std::move(outline);
    });
}

int DocumentDelegate::goToNextMatch()
{
    if (m_currentIndex >= m_results.count - 1)
        return m_currentIndex;
    ++m_currentIndex;
    showCurrentMatch();
    publish();
    return m_currentIndex;
}

int DocumentDelegate::goToPreviousMatch()
{
    if (m_currentIndex <= 0)
        return m_currentIndex;
    --m_currentIndex;
    showCurrentMatch();
    publish();
    return m_currentIndex;
}

void DocumentDelegate::clear()
{
    removeOutline();
    startResults();
}

void DocumentDelegate::takeOutlineOff()
{
    if (!m_lastAnnotation || !m_lastAnnotation->page())
        return;
    m_outlineOffPage = m_lastAnnotation->page();
    m_outlineOff = m_lastAnnotation;
    m_outlineOffPage->removeAnnotation(m_outlineOff);
}

void DocumentDelegate::putOutlineBack()
{
    // The outline goes back only if it is still the current one and no page holds it; a clear or a
    // new match during the write leaves it off.
    if (m_outlineOff && m_outlineOff == m_lastAnnotation && m_outlineOffPage && !m_outlineOff->page())
        m_outlineOffPage->addAnnotation(m_outlineOff);
    m_outlineOff.reset();
    m_outlineOffPage = nullptr;
}

} // namespace sheaf
