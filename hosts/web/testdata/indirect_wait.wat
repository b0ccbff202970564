;; A module as check_waits.py must refuse: $handler, called through the table, reaches the wait,
;; declared as in a source: EM_ASYNC_JS(void, wait, (), { await something(); });
(module
  (type $void (func))
  (import "env" "__asyncjs__wait" (func $wait))
  (import "env" "plain" (func $plain))
  (table 2 funcref)
  (elem (i32.const 0) $handler $quiet)
  (func $step (call $wait))
  (func $handler (call $step))
  (func $quiet (call $plain))
  (func $main (export "main")
    (call $step)
    (call_indirect (type $void) (i32.const 0))))
