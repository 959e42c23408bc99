// A receiver of every diagnostic as it is reported, beside the printed
// forms: the library keeps them as records for editors and graders.
#pragma once

#include <string>

/// `text` is the message as the located form shows it (on one line).
using DiagnosticSink = void (*)(bool error, int number, const std::string& text);

/// Chooses the receiver; null for none.
void SetDiagnosticSink(DiagnosticSink sink);
DiagnosticSink CurrentDiagnosticSink();

/// Whether the numbered errors and warnings are also printed (the default)
/// or only handed to the receiver.
void SetDiagnosticsPrinted(bool printed);
bool DiagnosticsPrinted();
