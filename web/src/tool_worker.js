// Runs the assembler, the simulator's batch mode and the grader for the
// page, one fresh program instance per job.
// The page hands the worker its scripts joined in one piece; alone, it
// loads them beside itself.
if (typeof createMorwen === 'undefined') importScripts('program_run.js', 'morwen.js', 'tirrel.js', 'dlx-grade.js');

const factories = { morwen: createMorwen, tirrel: createTirrel, 'dlx-grade': createDlxGrade };

onmessage = async (event) => {
  const { id, program, args, files, wasmModule } = event.data;
  try {
    const result = await DlxProgramRun.runProgram(factories[program], args, { name: program, wasmModule, files });
    postMessage(Object.assign({ id, ok: true }, result));
  } catch (error) {
    postMessage({ id, ok: false, error: String(error && error.message || error) });
  }
};
