// The installer's window, headless: records the text-box lines and answers
// message boxes from the test's script; a box the script does not expect
// fails the test.
#pragma once

#include "Kitterby/core/InstallUi.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace kitterby::testing {

// Stands in for the installer's window by registering itself through SetUi for as long as it
// lives, so a test creates it before the run and reads it afterwards. Lines and boxes arrive
// through the InstallUi overrides, possibly on a worker thread, and are stored under one mutex.
// Scripted answers are used up strictly in the order expect() queued them, and the destructor
// reports those left over.
class HeadlessUi : public InstallUi {
public:
    struct Box {
        std::string text, caption;
        int type = 0;
    };

    HeadlessUi() { SetUi(this); }
    ~HeadlessUi() override {
        // Unregister first, so that the interface pointer no longer refers to this object while it
        // is being destroyed.
        SetUi(nullptr);
        for (const auto& e : expected_)
            ADD_FAILURE() << "expected box never came: " << e.first;
    }

    // The next box's text or caption contains the text; answer it.
    HeadlessUi& expect(std::string textOrCaption, int answer) {
        std::lock_guard<std::mutex> lock(m_);
        expected_.emplace_back(std::move(textOrCaption), answer);
        return *this;
    }
    // Called for every line (on the worker's thread).
    std::function<void(const std::string&)> onLine;

    void LogLine(const QelString& text) override {
        {
            std::lock_guard<std::mutex> lock(m_);
            lines_.push_back(text.Str());
        }
        // The lock is already released here, so the callback may call lines() or hasLine() without
        // deadlocking on the non-recursive mutex.
        if (onLine)
            onLine(text.Str());
    }
    void ClearLog() override {
        std::lock_guard<std::mutex> lock(m_);
        lines_.clear();
    }
    int MessageBox(const QelString& text, const QelString& caption, int type) override {
        std::lock_guard<std::mutex> lock(m_);
        boxes_.push_back({text.Str(), caption.Str(), type});
        // With no answer scripted, the box is still recorded, and Cancel is returned so that the
        // run gets an answer and can end.
        if (expected_.empty()) {
            ADD_FAILURE() << "unexpected box: " << caption.Str() << ": " << text.Str();
            return IDCANCEL;
        }
        auto e = expected_.front();
        expected_.pop_front();
        EXPECT_TRUE(text.Str().find(e.first) != std::string::npos || caption.Str().find(e.first) != std::string::npos)
            << "box " << caption.Str() << ": " << text.Str() << " (expected " << e.first << ")";
        return e.second;
    }
    void PostDone() override { ++done_; }

    std::vector<std::string> lines() const {
        std::lock_guard<std::mutex> lock(m_);
        return lines_;
    }
    std::vector<Box> boxes() const {
        std::lock_guard<std::mutex> lock(m_);
        return boxes_;
    }
    bool hasLine(const std::string& line) const {
        // lines() returns a copy that lives as long as the loop, so the worker may go on logging
        // meanwhile.
        for (const auto& l : lines())
            if (l == line)
                return true;
        return false;
    }
    std::string lastLine() const {
        auto l = lines();
        return l.empty() ? std::string() : l.back();
    }
    int done() const { return done_; }

private:
    mutable std::mutex m_;
    std::vector<std::string> lines_;
    std::vector<Box> boxes_;
    std::deque<std::pair<std::string, int>> expected_;
    std::atomic<int> done_{0};
};

} // namespace kitterby::testing
