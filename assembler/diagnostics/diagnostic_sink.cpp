/*
 * Keeps the receiver and the print switch for the whole process; at the start there is no receiver
 * and printing is on.
 */
#include "diagnostics/diagnostic_sink.h"

namespace {
DiagnosticSink current_sink = nullptr;
bool diagnostics_printed = true;
}  // namespace

void SetDiagnosticSink(DiagnosticSink sink) { current_sink = sink; }
DiagnosticSink CurrentDiagnosticSink() { return current_sink; }

void SetDiagnosticsPrinted(bool printed) { diagnostics_printed = printed; }
bool DiagnosticsPrinted() { return diagnostics_printed; }
