set terminal pngcairo size 1440,560 font 'sans,11'
set output 'after.png'
set multiplot layout 1,3 title 'Wall time against n (median; timeout 10 s drawn at the dashed line)'
set logscale y
set format y '10^{%L}'
set grid
set key below horizontal
set xlabel 'n (variables)'
set ylabel 'seconds'
set yrange [1e-3:30]
$d_knapsack_0 << EOD
10 0.00184116
15 0.00182538
20 0.00190691
25 0.00327879
30 0.00486863
35 0.00295785
40 0.00395422
45 0.00692361
50 0.00500505
55 0.0153503
60 0.0113823
EOD
$d_knapsack_1 << EOD
10 0.00212035
15 0.00206824
20 0.00249695
25 0.00584228
30 0.00851842
35 0.00405757
40 0.00438682
45 0.00824922
50 0.00610669
55 0.00796586
60 0.0105284
EOD
$d_knapsack_2 << EOD
10 0.0128648
15 0.0126052
20 0.0599015
25 0.0390584
30 0.34359
35 0.0392206
40 0.0364703
45 0.0604693
50 0.0430781
55 0.0607621
60 0.0509851
EOD
$d_knapsack_3 << EOD
10 0.00326223
15 0.00381556
20 0.00461565
25 0.00875229
30 0.015866
35 0.00979833
40 0.0109938
45 0.0259624
50 0.0263319
55 0.0399145
60 0.035218
EOD
$d_knapsack_4 << EOD
10 0.00520609
15 0.0348432
20 1.00166
25 10
EOD
set title 'knapsack'
plot $d_knapsack_0 using 1:2 with linespoints lw 2 pt 4 lc rgb '#d62728' title 'zoip' noenhanced, $d_knapsack_1 using 1:2 with linespoints lw 2 pt 5 lc rgb '#1f77b4' title 'glpsol' noenhanced, $d_knapsack_2 using 1:2 with linespoints lw 2 pt 6 lc rgb '#2ca02c' title 'cbc' noenhanced, $d_knapsack_3 using 1:2 with linespoints lw 2 pt 7 lc rgb '#ff7f0e' title 'lp_solve' noenhanced, $d_knapsack_4 using 1:2 with linespoints lw 2 pt 8 lc rgb '#9467bd' title 'minisat+' noenhanced, 10 with lines dt 2 lc 'black' notitle
$d_covering_0 << EOD
10 0.00187108
15 0.00184718
20 0.00229631
25 0.00229671
30 0.00209608
35 0.00208137
40 0.00234844
45 0.00240799
50 0.00270415
55 0.0040158
60 0.00374408
65 0.00373245
70 0.00356171
75 0.00316424
80 0.00362481
EOD
$d_covering_1 << EOD
10 0.00233875
15 0.00190388
20 0.00319236
25 0.00313152
30 0.00253846
35 0.00347296
40 0.00255885
45 0.00364119
50 0.00431145
55 0.00392325
60 0.00407699
65 0.00405545
70 0.00382428
75 0.00484006
80 0.00546536
EOD
$d_covering_2 << EOD
10 0.0104407
15 0.0106415
20 0.0113475
25 0.012373
30 0.0222554
35 0.0117923
40 0.0136443
45 0.0166633
50 0.0332534
55 0.0123947
60 0.0158564
65 0.0132472
70 0.0359449
75 0.0147986
80 0.0179707
EOD
$d_covering_3 << EOD
10 0.00297436
15 0.00303412
20 0.00414896
25 0.00350349
30 0.00358274
35 0.00336329
40 0.00367656
45 0.00485254
50 0.00387103
55 0.00380557
60 0.00432813
65 0.00415296
70 0.00430357
75 0.00630056
80 0.00480422
EOD
$d_covering_4 << EOD
10 0.00292958
15 0.00407789
20 0.00777937
25 0.0149693
30 0.00847692
35 0.0160196
40 0.0234132
45 0.027755
50 0.0139975
55 0.0525875
60 0.137736
65 0.0782551
70 0.28744
75 0.179445
80 0.298835
EOD
set title 'covering'
plot $d_covering_0 using 1:2 with linespoints lw 2 pt 4 lc rgb '#d62728' title 'zoip' noenhanced, $d_covering_1 using 1:2 with linespoints lw 2 pt 5 lc rgb '#1f77b4' title 'glpsol' noenhanced, $d_covering_2 using 1:2 with linespoints lw 2 pt 6 lc rgb '#2ca02c' title 'cbc' noenhanced, $d_covering_3 using 1:2 with linespoints lw 2 pt 7 lc rgb '#ff7f0e' title 'lp_solve' noenhanced, $d_covering_4 using 1:2 with linespoints lw 2 pt 8 lc rgb '#9467bd' title 'minisat+' noenhanced, 10 with lines dt 2 lc 'black' notitle
$d_mixed_0 << EOD
10 0.00227895
15 0.00242248
20 0.00303001
25 0.00245762
30 0.371906
EOD
$d_mixed_1 << EOD
10 0.00322673
15 0.0041856
20 0.00512383
25 0.00363489
30 0.174481
EOD
$d_mixed_2 << EOD
10 0.0133508
15 0.133646
20 0.14053
25 0.0254601
30 1.28949
EOD
$d_mixed_3 << EOD
10 0.00344841
15 0.00419635
20 0.00670728
25 0.00377915
30 1.57068
EOD
$d_mixed_4 << EOD
10 0.0038161
15 0.0135921
20 0.0437066
25 0.0438046
30 10
EOD
set title 'mixed'
plot $d_mixed_0 using 1:2 with linespoints lw 2 pt 4 lc rgb '#d62728' title 'zoip' noenhanced, $d_mixed_1 using 1:2 with linespoints lw 2 pt 5 lc rgb '#1f77b4' title 'glpsol' noenhanced, $d_mixed_2 using 1:2 with linespoints lw 2 pt 6 lc rgb '#2ca02c' title 'cbc' noenhanced, $d_mixed_3 using 1:2 with linespoints lw 2 pt 7 lc rgb '#ff7f0e' title 'lp_solve' noenhanced, $d_mixed_4 using 1:2 with linespoints lw 2 pt 8 lc rgb '#9467bd' title 'minisat+' noenhanced, 10 with lines dt 2 lc 'black' notitle
unset multiplot
