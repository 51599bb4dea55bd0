#pragma once
// Records every file-name prompt instead of showing the dialog, and answers with the name the
// test gave (or cancels when it gave none).
#include <string>
#include <vector>

class FileDialogRecorder {
public:
    struct Prompt {
        std::string suggested;
        bool open;
    };

    FileDialogRecorder();
    ~FileDialogRecorder();
    FileDialogRecorder(const FileDialogRecorder&) = delete;
    FileDialogRecorder& operator=(const FileDialogRecorder&) = delete;

    // The name the next prompts choose; empty: they are cancelled.
    void Answer(const std::string& fileName) { m_answer = fileName; }
    const std::vector<Prompt>& Prompts() const { return m_prompts; }

private:
    std::string m_answer;
    std::vector<Prompt> m_prompts;
};
