namespace taskvale_test_support_dummy {}
