# The accuracy guide's plot: absolute error of qfcdf(x, lambda, h, N) against the node
# count N + 1, for four steps, on the three problems of references.txt.
#   gnuplot -e "data='errors.dat'; out='accuracy.png'" plot.gp
# errors.dat is written by accuracy_table; `make docs` runs both.
if (!exists("data")) data = 'errors.dat'
if (!exists("out")) out = 'accuracy.png'

set terminal pngcairo size 1500,520 font "DejaVu Sans,11" linewidth 1.5
set output out

set logscale xy
set format x "10^{%T}"
set format y "10^{%T}"
set xrange [1:1e6]
set yrange [1e-17:1]
set ytics 1e-16, 100, 1
set grid xtics ytics lc rgb "#dddddd" lw 1
set xlabel "nodes N + 1"
set key bottom left box opaque samplen 2

floor = 1e-17  # an error of 0 is drawn here
err(e) = e < floor ? floor : e

titles = "'{/Symbol l} = 1,  x = 3.84' \
          '{/Symbol l} = 0.1, 0.2, ..., 1.0,  x = 5.5' \
          '{/Symbol l} = (1, -0.6, 0.3, 2),  x = 0.5'"
steps = "0.2 0.1 0.05 0.02"
colors = "#1b9e77 #d95f02 #7570b3 #e7298a"

set multiplot layout 1,3 title "Absolute error of the midpoint sum against independent references" font ",13"
do for [p = 1:3] {
    set title word(titles, p)
    if (p == 1) { set ylabel "|p - P(Q {/Symbol \243} x)|" } else { unset ylabel }
    plot for [k = 1:4] data index (p - 1) * 4 + k - 1 using ($1 + 1):(err($2)) \
        with lines lc rgb word(colors, k) title "h = ".word(steps, k)
}
unset multiplot
