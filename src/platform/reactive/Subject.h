#pragma once

// Observable values: CurrentValueSubject keeps its latest value and hands it to every new
// subscriber first; PassthroughSubject only forwards what is sent after subscribing. Values are
// delivered on the sender's thread, in the order sent; a subscriber that touches interface state
// uses sinkOnMain, which hops to the main queue. Subjects never complete or fail.

#include "platform/reactive/MainQueue.h"

#include <QPointer>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace sheaf {

// A subscription. Cancels itself when destroyed; a cancelled subscription receives nothing more,
// not even deliveries already queued for the main thread.
class Cancellable {
public:
    Cancellable() = default;
    explicit Cancellable(std::function<void()> cancel) : m_cancel(std::move(cancel)) {}
    Cancellable(Cancellable&& other) noexcept : m_cancel(std::exchange(other.m_cancel, {})) {}
    Cancellable& operator=(Cancellable&& other) noexcept
    {
        if (this != &other) {
            cancel();
            m_cancel = std::exchange(other.m_cancel, {});
        }
        return *this;
    }
    Cancellable(const Cancellable&) = delete;
    Cancellable& operator=(const Cancellable&) = delete;
    ~Cancellable() { cancel(); }

    void cancel()
    {
        if (auto fn = std::exchange(m_cancel, {}))
            fn();
    }

private:
    std::function<void()> m_cancel;
};

// A bag of subscriptions owned by one subscriber.
class CancellableBag {
public:
    void add(Cancellable c) { m_items.push_back(std::move(c)); }
    void cancelAll() { m_items.clear(); }

private:
    std::vector<Cancellable> m_items;
};

namespace detail {

template <typename T>
class SubjectCore : public std::enable_shared_from_this<SubjectCore<T>> {
public:
    using Handler = std::function<void(const T&)>;
    // Told whether the value is the replay of the current value at subscription.
    using Receiver = std::function<void(const T&, bool replay)>;
    struct Entry {
        Receiver handler;
        std::shared_ptr<std::atomic<bool>> alive;
    };

    explicit SubjectCore(std::optional<T> initial) : m_value(std::move(initial)) {}

    Cancellable subscribe(Handler handler)
    {
        return receive([handler = std::move(handler)](const T& value, bool) { handler(value); });
    }

    Cancellable receive(Receiver handler)
    {
        auto alive = std::make_shared<std::atomic<bool>>(true);
        std::optional<T> current;
        quint64 id;
        {
            std::lock_guard lock(m_mutex);
            id = ++m_nextId;
            m_entries.emplace(id, Entry{handler, alive});
            current = m_value;
        }
        std::weak_ptr<SubjectCore> weak = this->shared_from_this();
        Cancellable token([weak, id, alive] {
            alive->store(false);
            if (auto core = weak.lock()) {
                std::lock_guard lock(core->m_mutex);
                core->m_entries.erase(id);
            }
        });
        if (current)
            handler(*current, true);
        return token;
    }

    Cancellable subscribeOnMain(Handler handler, QObject* guard, bool replays = true)
    {
        auto alive = std::make_shared<std::atomic<bool>>(true);
        QPointer<QObject> weakGuard(guard);
        const bool guarded = guard != nullptr;
        // A value sent on another thread just after this subscription registered can reach the
        // main queue before the replay of the value it replaced: that replay is stale and is
        // dropped. sentSeen is touched on the main thread only.
        auto sentSeen = std::make_shared<bool>(false);
        auto hop = [handler = std::move(handler), alive, weakGuard, guarded, sentSeen, replays](const T& value, bool replay) {
            if (replay && !replays)
                return;
            MainQueue::async([handler, alive, weakGuard, guarded, sentSeen, value, replay] {
                if (!alive->load() || (guarded && !weakGuard))
                    return;
                if (replay && *sentSeen)
                    return;
                if (!replay)
                    *sentSeen = true;
                handler(value);
            });
        };
        Cancellable inner = receive(std::move(hop));
        auto holder = std::make_shared<Cancellable>(std::move(inner));
        return Cancellable([holder, alive] {
            alive->store(false);
            holder->cancel();
        });
    }

    void send(const T& value, bool keep)
    {
        std::vector<Entry> targets;
        {
            std::lock_guard lock(m_mutex);
            if (keep)
                m_value = value;
            targets.reserve(m_entries.size());
            for (const auto& [id, entry] : m_entries)
                targets.push_back(entry);
        }
        for (const auto& entry : targets) {
            if (entry.alive->load())
                entry.handler(value, false);
        }
    }

    std::optional<T> value() const
    {
        std::lock_guard lock(m_mutex);
        return m_value;
    }

private:
    mutable std::mutex m_mutex;
    std::optional<T> m_value;
    std::map<quint64, Entry> m_entries;
    quint64 m_nextId = 0;
};

} // namespace detail

// A read-only, type-erased view of a subject.
template <typename T>
class AnyPublisher {
public:
    AnyPublisher() = default;
    explicit AnyPublisher(std::shared_ptr<detail::SubjectCore<T>> core) : m_core(std::move(core)) {}

    // Delivers on the sender's thread (and, for a current-value subject, at once on the caller's).
    [[nodiscard]] Cancellable sink(std::function<void(const T&)> handler) const
    {
        return m_core ? m_core->subscribe(std::move(handler)) : Cancellable();
    }
    // Delivers every value on a later turn of the main queue; nothing once guard is destroyed.
    [[nodiscard]] Cancellable sinkOnMain(std::function<void(const T&)> handler, QObject* guard = nullptr) const
    {
        return m_core ? m_core->subscribeOnMain(std::move(handler), guard) : Cancellable();
    }
    // As sinkOnMain, without the current value: for a subscriber that has just read what it
    // stands for itself and wants only later changes.
    [[nodiscard]] Cancellable changesOnMain(std::function<void(const T&)> handler, QObject* guard = nullptr) const
    {
        return m_core ? m_core->subscribeOnMain(std::move(handler), guard, false) : Cancellable();
    }

private:
    std::shared_ptr<detail::SubjectCore<T>> m_core;
};

template <typename T>
class CurrentValueSubject {
public:
    explicit CurrentValueSubject(T initial = T())
        : m_core(std::make_shared<detail::SubjectCore<T>>(std::optional<T>(std::move(initial))))
    {
    }
    void send(const T& value) { m_core->send(value, true); }
    T value() const { return *m_core->value(); }
    AnyPublisher<T> publisher() const { return AnyPublisher<T>(m_core); }
    [[nodiscard]] Cancellable sink(std::function<void(const T&)> handler) const { return publisher().sink(std::move(handler)); }

private:
    std::shared_ptr<detail::SubjectCore<T>> m_core;
};

template <typename T>
class PassthroughSubject {
public:
    PassthroughSubject() : m_core(std::make_shared<detail::SubjectCore<T>>(std::nullopt)) {}
    void send(const T& value) { m_core->send(value, false); }
    AnyPublisher<T> publisher() const { return AnyPublisher<T>(m_core); }
    [[nodiscard]] Cancellable sink(std::function<void(const T&)> handler) const { return publisher().sink(std::move(handler)); }

private:
    std::shared_ptr<detail::SubjectCore<T>> m_core;
};

} // namespace sheaf
