" Writes what Vim made of the current buffer to the file g:probe_output:
" a first line "filetype<TAB>syntax<TAB>last error", then one line per
" character that has a highlight group:
"   line <TAB> column <TAB> group <TAB> the standard group it is linked to
function! s:Probe() abort
  let l:out = [&filetype . "\t" . get(b:, 'current_syntax', '') . "\t" . v:errmsg]
  for l:line in range(1, line('$'))
    for l:column in range(1, len(getline(l:line)))
      let l:id = synID(l:line, l:column, 1)
      if l:id != 0
        call add(l:out, join([l:line, l:column, synIDattr(l:id, 'name'),
              \ synIDattr(synIDtrans(l:id), 'name')], "\t"))
      endif
    endfor
  endfor
  call writefile(l:out, g:probe_output)
endfunction
call s:Probe()
qall!
