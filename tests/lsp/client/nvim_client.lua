-- Neovim's built-in client on morwen-lsp, headless, on a copy of the
-- examples, set up by the snippet of docs/editors.md (read as init.lua).
-- Settings come from the environment; every check writes a line
-- "ok NAME" or "FAIL NAME: why" to $LSP_RESULTS, then Neovim quits.
local morwen = os.getenv('LSP_MORWEN')
local examples = os.getenv('LSP_EXAMPLES')
local results = io.open(os.getenv('LSP_RESULTS'), 'w')

local function check(name, ok, why)
  results:write((ok and 'ok ' or 'FAIL ') .. name .. (ok and '' or (': ' .. tostring(why))) .. '\n')
end

local function find(word, nth)
  nth = nth or 0
  for line, text in ipairs(vim.api.nvim_buf_get_lines(0, 0, -1, false)) do
    local code = text:gsub('%*.*$', '')
    local from = 1
    while true do
      local at = code:find(word, from, true)
      if not at then break end
      if nth == 0 then return { line = line - 1, character = at } end
      nth = nth - 1
      from = at + 1
    end
  end
end

-- The set-up of docs/editors.md has been read as init.lua: the file type
-- comes from its detection, the client from its autocommand.
vim.cmd('edit ' .. examples .. '/sum.s')
local buffer = vim.api.nvim_get_current_buf()
check('file type detected', vim.bo.filetype == 'morwen', vim.bo.filetype)
local function clients()
  local ids = {}
  for _, c in pairs(vim.lsp.get_active_clients()) do ids[#ids + 1] = c.id end
  return ids
end
vim.wait(10000, function() return #clients() > 0 end)
local client = clients()[1]
check('attached by the snippet', client ~= nil and vim.lsp.buf_is_attached(buffer, client), vim.inspect(clients()))

local function diagnostics() return vim.diagnostic.get(buffer) end
local function request(method, params)
  params.textDocument = { uri = vim.uri_from_bufnr(buffer) }
  local answer = vim.lsp.buf_request_sync(buffer, method, params, 10000)
  return answer and answer[client] and answer[client].result
end

check('attached', vim.wait(10000, function() return vim.lsp.get_client_by_id(client).initialized end), 'no initialize')
-- Give the first assembly its time, then break a label's name.
vim.wait(2000, function() return false end)
local at = find('BNEZ R2 loop')
vim.api.nvim_buf_set_lines(buffer, at.line, at.line + 1, false, { '        BNEZ R2 lopp' })
local broken = vim.wait(10000, function() return #diagnostics() > 0 end)
local found = diagnostics()[1]
check('error at its line', broken and found.lnum == at.line and found.message:find("'lopp'", 1, true),
      vim.inspect(found))
vim.api.nvim_buf_set_lines(buffer, at.line, at.line + 1, false, { '        BNEZ R2 loop            * more words: round again' })
check('error cleared', vim.wait(10000, function() return #diagnostics() == 0 end), vim.inspect(diagnostics()))

local definition = request('textDocument/definition', { position = find('table') })
check('definition in the include', definition and definition[1] and definition[1].uri:match('table%.inc$'),
      vim.inspect(definition))

local hover = request('textDocument/hover', { position = find('LW') })
check('hover on LW', hover and hover.contents.value:find('`LW Rd Rs imm`', 1, true), vim.inspect(hover))

local loop_use = find('loop', 1)
local completion = request('textDocument/completion', { position = { line = loop_use.line, character = loop_use.character - 1 } })
local labels = {}
for _, item in ipairs(completion and completion.items or {}) do labels[item.label] = true end
check('completion of a label', labels['loop'] and labels['table'], vim.inspect(completion))

local addi = find('ADDI R3 R0')
local help = request('textDocument/signatureHelp', { position = { line = addi.line, character = addi.character + 7 } })
check('signature help in ADDI', help and help.signatures[1].label == 'ADDI Rd Rs imm' and help.activeParameter == 1,
      vim.inspect(help))

-- The include in a second buffer: the same server, asked from the include.
vim.cmd('edit ' .. examples .. '/table.inc')
local include = vim.api.nvim_get_current_buf()
check('file type of the include detected', vim.bo.filetype == 'morwen', vim.bo.filetype)
vim.wait(5000, function() return vim.lsp.buf_is_attached(include, client) end)
check('one client for both files', #clients() == 1 and vim.lsp.buf_is_attached(include, client), vim.inspect(clients()))
local line = vim.api.nvim_buf_get_lines(include, 0, -1, false)
local table_line
for i, text in ipairs(line) do if text:find('^table:') then table_line = i - 1 end end
local from_include = vim.lsp.buf_request_sync(include, 'textDocument/references',
  { textDocument = { uri = vim.uri_from_bufnr(include) }, position = { line = table_line or 0, character = 1 },
    context = { includeDeclaration = true } }, 10000)
local uris = {}
for _, answer in pairs(from_include or {}) do
  for _, location in ipairs(answer.result or {}) do uris[location.uri] = true end
end
check('references from the include reach the main source', uris[vim.uri_from_bufnr(buffer)], vim.inspect(from_include))
vim.cmd('buffer ' .. buffer)

vim.fn.system({ morwen, 'sum.s', 'before.cod' })
local edit = request('textDocument/rename', { position = find('table'), newName = 'words' })
local files = 0
for _ in pairs(edit and edit.changes or {}) do files = files + 1 end
check('rename in two files', files == 2, vim.inspect(edit))
if edit then
  vim.lsp.util.apply_workspace_edit(edit, 'utf-16')
  vim.cmd('silent! wall')
end
vim.fn.system({ morwen, 'sum.s', 'after.cod' })
local function read(name)
  local file = io.open(examples .. '/' .. name, 'rb')
  if not file then return nil end
  local text = file:read('*a')
  file:close()
  return text
end
check('code unchanged by the rename', read('before.cod') ~= nil and read('before.cod') == read('after.cod'), 'differs')
check('include renamed', (read('table.inc') or ''):find('words:', 1, true), read('table.inc'))

vim.lsp.stop_client(client)
results:close()
vim.cmd('qa!')
