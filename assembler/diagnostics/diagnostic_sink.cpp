#include "diagnostics/diagnostic_sink.h"

namespace {
DiagnosticSink current_sink = nullptr;
}  // namespace

void SetDiagnosticSink(DiagnosticSink sink) { current_sink = sink; }
DiagnosticSink CurrentDiagnosticSink() { return current_sink; }
